/*
 * Builds Markdown text by appending to strings: a report of one run, a comparison of two, and the
 * lines on a single node. Names pass through MarkdownText on their way in, mostly by way of mdRow,
 * while alignment rules, bold marks and HTML tags are added raw so that they stay markup. The
 * report grows without a size check. The comparison writes its closing part first, measures it,
 * and lets mdRowsWithin fill the tables up to what is left, carrying a count of cut rows from
 * table to table.
 */
#include "Formats.h"

#include "platform/core/SysUtils.h"
#include "views/CallReport.h"
#include "views/Escaping.h"
#include "views/Summaries.h"
#include "views/TextReport.h"

#include <algorithm>

namespace {

// The bars are added raw and each cell is escaped here, so callers pass plain text; text escaped
// beforehand would be escaped twice. Cells a and b give "| a | b |".
std::string mdRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells)
        row += " " + MarkdownText(cell) + " |";
    return row + "\n";
}

std::string mdBudgets(const std::vector<BudgetCheck>& budgets) {
    if (budgets.empty())
        return {};
    std::string md = "\n| Budget | Status |\n|:---|:---|\n";
    for (const BudgetCheck& b : budgets) {
        // A status that is neither Met nor Warned gets the cross. The mark stays outside
        // MarkdownText so that it is still read as an emoji shortcode.
        const char* mark = b.Status == BudgetStatus::Met      ? ":white_check_mark: "
                           : b.Status == BudgetStatus::Warned ? ":warning: "
                                                              : ":x: ";
        md +=
            "| " + MarkdownText(BudgetText(b)) + " | " + mark + BudgetStatusName(b.Status) + " |\n";
    }
    return md;
}

// A Markdown table from cells, the header row first.
std::string mdTable(const TextTable& cells, const std::string& rule) {
    std::string md;
    // The rule goes straight after row 0, since Markdown takes that row for a header only when the
    // rule follows it. It must bring its own newline and one column for each cell of the row.
    for (std::size_t r = 0; r < cells.size(); ++r)
        md += mdRow(cells[r]) + (r == 0 ? rule : "");
    return md;
}

// The RAM report as Markdown: the figure line, then units and variables.
std::string mdRam(const ProjectResult& run) {
    // Two spaces before a newline force a line break; without them the figure and the error below
    // would run together in one paragraph.
    std::string md = "### " + MarkdownText("RAM of project \"" + run.ProjectName + "\"") + "\n\n" +
                     MarkdownText(RamFigureLine(run)) + "  \n";
    if (!run.RamError.empty())
        md += MarkdownText(run.RamError) + "  \n";
    if (!run.Ram.HasSection)
        return md;
    md += "\n| Unit | Bytes |\n|:---|---:|\n";
    for (const RamUnit& unit : run.Ram.Units)
        md += mdRow({unit.Name, std::to_string(unit.Size)});
    md += "\n| Name | Address | Size | Unit | Function |\n|:---|:---|---:|:---|:---|\n";
    for (const RamVariable& v : run.Ram.Variables)
        md += mdRow({v.Name, v.AddressText, std::to_string(v.Size),
                     v.Register ? std::string("(register)") : v.Unit, v.Function});
    return md;
}

// Rows of a Markdown table while they fit in room; the count of those that did not.
std::size_t mdRowsWithin(std::string& md, const std::vector<const DiffEntry*>& entries,
                         std::vector<std::string> (*cells)(const DiffEntry&), std::size_t room) {
    // Room limits the whole of md, not what is added here, so several tables can share one value.
    // The loop stops at the first row that would pass it, even if a later, shorter one would fit,
    // so the rows written are an unbroken start of the list. With 10 entries of which 7 fit, the
    // result is 3.
    std::size_t left = entries.size();
    for (const DiffEntry* e : entries) {
        std::string row = mdRow(cells(*e));
        if (md.size() + row.size() > room)
            break;
        md += row;
        --left;
    }
    return left;
}

} // namespace

std::string MarkdownReport(const ProjectResult& run, const ReportTables& tables,
                           const ReportOptions& options) {
    // The summary first: what a reader of a pull request looks for.
    std::string md;
    for (const std::string& fact : BuildFacts(run))
        md += MarkdownText(fact) + "  \n";
    md += mdBudgets(options.Budgets);
    if (options.Memory != MemoryTables::Ram) {
        const RomTotals t = TotalsOf(run);
        const TextTable items = TableCells(tables.Items);
        md += "\n### " + MarkdownText(ModuleReportTitle(run.ProjectName)) +
              "\n\n| Name | Size |\n|:---|---:|\n";
        for (const ResultRow* row : UnitRows(tables))
            md += mdRow({row->Name, IntToStr(row->Size)});
        md += mdRow({std::string(NoUnit), std::to_string(t.WithoutUnit)});
        // mdRow would escape the bold marks, so these two rows are put together by hand, with the
        // underscores already escaped.
        md += "| **All\\_\\_ (the units)** | **" + std::to_string(t.InUnits) + "** |\n";
        md += "| **Listing** | **" + std::to_string(t.Listing) + "** |\n";
        md += "\n### " + MarkdownText(ItemReportTitle(run.ProjectName, tables.Selection)) + "\n\n" +
              mdRow(items[0]) + "|:---|:---|---:|:---|:---|\n";
        for (std::size_t r = 1; r < items.size(); ++r)
            md += mdRow(items[r]);
    }
    if (options.Memory != MemoryTables::Rom)
        md += "\n" + mdRam(run);
    if (options.Calls && run.Calls) {
        md += "\n### " + MarkdownText("Calls of project \"" + run.ProjectName + "\"") + "\n\n" +
              mdTable(EntryTable(run), "|:---|:---|:---|:---|\n");
        for (const std::string& fact : CallFacts(run))
            md += MarkdownText(fact) + "  \n";
    }
    if (options.SourceLines && run.Calls)
        md += "\n### " + MarkdownText(SourceLinesTitle(run)) + "\n\n" +
              mdTable(SourceLineTable(run, options.SourceLines), "|:---|---:|---:|:---|\n");
    return md;
}

std::string MarkdownDiff(const ProjectResult& before, const ProjectResult& after,
                         const ProjectDiff& diff, const ReportOptions& options,
                         const DiffView& view) {
    // The closing parts first, so that the tables know the room they leave.
    std::string tail;
    if (HasRam(view)) {
        tail += "\n### RAM\n\n**" + MarkdownText(RamLine(before, after, view)) + "**\n";
        if (!view.RamUnits.Shown.empty()) {
            tail += "\n" + mdRow(UnitDiffHeaders) + "|:---|---:|---:|---:|---:|:---|\n";
            for (const DiffEntry* e : view.RamUnits.Shown)
                tail += mdRow(UnitDiffCells(*e));
        }
    }
    // The empty line ends a table that stands before the facts; without it they would be read as
    // further rows.
    tail += "\n";
    for (const std::string& fact : DiffFacts(before, after, view))
        tail += MarkdownText(fact) + "  \n";
    tail += mdBudgets(options.Budgets);
    // Keeps back the tail and 600 more, but at most half the limit; the headings and closing
    // sentences below are added without a check. A tail of 1400 leaves 65000 - 2000 = 63000, one
    // of 40000 leaves 32500. Sizes are in bytes, which in UTF-8 are never fewer than the
    // characters.
    const std::size_t room = MarkdownLimit - std::min(MarkdownLimit / 2, tail.size() + 600);

    const std::string unitHeader = mdRow(UnitDiffHeaders) + "|:---|---:|---:|---:|---:|:---|\n";
    const std::string itemHeader =
        mdRow(ItemDiffHeaders) + "|:---|:---|:---|---:|---:|---:|---:|:---|\n";
    std::string md = "**" + MarkdownText(TotalLine(before, after, diff)) + "**\n\n### Units\n\n";
    std::size_t cut = 0;
    md += unitHeader;
    cut += mdRowsWithin(md, view.Units.Shown, UnitDiffCells, room);
    // This row is neither filtered nor held against room, so it does not enter cut.
    if (view.WithoutUnit)
        md += mdRow(UnitDiffCells(*view.WithoutUnit));
    md += "\n### Routines/Constants\n\n" + itemHeader;
    cut += mdRowsWithin(md, view.Items.Shown, ItemDiffCells, room);

    const std::size_t rest = view.Units.Rest.size() + view.Items.Rest.size();
    // The fold opens only if the rows above all fitted. Otherwise the rest is not tried and is
    // counted whole: 5 rows cut above and 20 in the rest make 25.
    if (rest > 0 && cut == 0) {
        // The empty line after the summary makes GitHub read the tables inside as Markdown and not
        // as plain HTML text.
        md += "\n<details><summary>" + std::to_string(rest) +
              " more changes (beyond --top or --min-change)</summary>\n\n";
        if (!view.Units.Rest.empty()) {
            md += unitHeader;
            cut += mdRowsWithin(md, view.Units.Rest, UnitDiffCells, room);
            md += "\n";
        }
        if (!view.Items.Rest.empty()) {
            md += itemHeader;
            cut += mdRowsWithin(md, view.Items.Rest, ItemDiffCells, room);
        }
        // Closed even when rows were cut inside, or the tail would end up in the fold.
        md += "\n</details>\n";
    } else {
        cut += rest;
    }
    if (cut > 0)
        md += "\n" + std::to_string(cut) +
              " more rows do not fit in a comment; the JSON or HTML report has them all.\n";
    // Kept apart from cut: the filter hid these rows, not a lack of room.
    const std::size_t hidden =
        view.Units.HiddenUnchanged + view.Items.HiddenUnchanged + view.RamUnits.HiddenUnchanged;
    if (hidden > 0)
        md += "\n" + std::to_string(hidden) + " unchanged rows not shown.\n";
    return md + tail;
}

std::string MarkdownWhy(const ProjectResult& run, std::uint32_t node) {
    // Needs at least one line, because the first becomes the heading.
    const std::vector<std::string> lines = WhyLines(run, node);
    std::string md = "### " + MarkdownText(lines.front()) + "\n\n";
    for (std::size_t k = 1; k < lines.size(); ++k)
        md += MarkdownText(lines[k]) + "  \n";
    return md;
}
