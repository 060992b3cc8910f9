/*
 * Builds the plain-text output for one run, for the comparison of two runs and for a single node
 * of a run. Each public function collects its sections in one string, tables through
 * AppendTableReport and the other parts as joined lines. The finished string goes through
 * encodeText once, at the very end, and is returned to the caller.
 */
#include "Formats.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "views/CallReport.h"
#include "views/Escaping.h"
#include "views/Summaries.h"
#include "views/TextReport.h"

#include <cstring>

namespace {

// Uses up its argument: bytes is a reference, so a plain return would copy the whole report, and
// callers must not rely on their string afterwards. Conversion needs both a true result from
// MakeTerminalSafe and the Utf8 option.
std::string encodeText(std::string& bytes, TextEncoding encoding) {
    if (MakeTerminalSafe(bytes) && encoding == TextEncoding::Utf8) {
        // Only what follows the first byte beyond ASCII needs converting;
        // it is looked for eight bytes at a time.
        std::size_t at = 0;
        // The mask tests the top bit of all eight bytes, so byte order doesn't matter. In 20 bytes
        // with the first high one at 13, this loop stops at 8 and the next walks on to 13; that
        // one also covers a tail shorter than eight bytes.
        for (std::uint64_t word = 0; at + 8 <= bytes.size(); at += 8) {
            std::memcpy(&word, bytes.data() + at, 8);
            if ((word & 0x8080808080808080u) != 0)
                break;
        }
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
            ++at;
        if (at < bytes.size())
            bytes.replace(at, std::string::npos,
                          Windows1252ToUtf8(std::string_view(bytes).substr(at)));
    }
    return std::move(bytes);
}

std::vector<std::string> budgetLines(const std::vector<BudgetCheck>& budgets) {
    std::vector<std::string> lines;
    if (budgets.empty())
        return lines;
    lines.push_back("Budgets:");
    for (const BudgetCheck& b : budgets) {
        std::string status = BudgetStatusName(b.Status);
        // Pads or cuts the name to ten characters, so the texts of all budgets start in the same
        // column.
        status.resize(10, ' ');
        lines.push_back("  " + status + BudgetText(b));
    }
    return lines;
}

// With 5 unchanged and 2 in Rest, "Units" gives "Units left out: 5 unchanged, 2 beyond --top or
// --min-change"; a zero count drops its part and the comma.
std::string omittedText(const DiffRows& rows, const std::string& what) {
    const std::size_t rest = rows.Rest.size();
    if (rest == 0 && rows.HiddenUnchanged == 0)
        return {};
    std::string text = what + " left out:";
    if (rows.HiddenUnchanged)
        text += " " + std::to_string(rows.HiddenUnchanged) + " unchanged";
    if (rest)
        text += std::string(rows.HiddenUnchanged ? "," : "") + " " + std::to_string(rest) +
                " beyond --top or --min-change";
    return text;
}

// The header row sets the column count for the layout, so cells must return at least as many texts
// as there are headers. last, when set, ends up below the entries.
TextTable diffTable(const std::vector<std::string>& headers,
                    const std::vector<const DiffEntry*>& entries,
                    std::vector<std::string> (*cells)(const DiffEntry&),
                    const std::optional<DiffEntry>& last = std::nullopt) {
    TextTable table{headers};
    table.reserve(entries.size() + 2);
    for (const DiffEntry* e : entries)
        table.push_back(cells(*e));
    if (last)
        table.push_back(cells(*last));
    return table;
}

} // namespace

std::string TextFormatReport(const ProjectResult& run, const ReportTables& tables,
                             const ReportOptions& options) {
    // The window's layout, without its 8-bit widths and 16-bit rows: the same
    // bytes where the window's report fits them, wider columns where it would
    // stop with a range check error.
    std::string text;
    const RomTotals t = TotalsOf(run);
    if (options.Memory != MemoryTables::Ram) {
        AppendTableReport(text, tables.Modules, ModuleReportTitle(run.ProjectName));
        text += '\n';
        AppendTableReport(text, tables.Items, ItemReportTitle(run.ProjectName, tables.Selection));
        // Unsigned subtraction: it relies on ItemsWithoutUnit never exceeding the number of items.
        const std::size_t inUnits = run.Analysis.Items.size() - t.ItemsWithoutUnit;
        const TextTable totals = {
            {"Total", "Size", "Items"},
            {"All__ (the units)", IntToStr(static_cast<std::int64_t>(t.InUnits)),
             IntToStr(static_cast<std::int64_t>(inUnits))},
            {std::string(NoUnit), IntToStr(static_cast<std::int64_t>(t.WithoutUnit)),
             IntToStr(static_cast<std::int64_t>(t.ItemsWithoutUnit))},
            {"Listing", IntToStr(static_cast<std::int64_t>(t.Listing)),
             IntToStr(static_cast<std::int64_t>(run.Analysis.Items.size()))}};
        text += '\n';
        AppendTableReport(text, totals, "Totals of project \"" + run.ProjectName + "\"");
    }
    // The separator depends on text because the ROM tables may have been skipped, and the report
    // should not open with a blank line.
    if (options.Memory != MemoryTables::Rom)
        text += (text.empty() ? "" : "\n") + JoinLines(RamReportLines(run));
    if (options.Calls && run.Calls)
        text += (text.empty() ? "" : "\n") + CallsReportText(run);
    if (options.SourceLines && run.Calls) {
        text += text.empty() ? "" : "\n";
        AppendTableReport(text, SourceLineTable(run, options.SourceLines), SourceLinesTitle(run));
    }
    text += "\n" + JoinLines(BuildFacts(run, t));
    if (!options.Budgets.empty())
        text += "\n" + JoinLines(budgetLines(options.Budgets));
    // Encoding has to come last: the layout counts column widths in bytes, and a Windows-1252
    // accented letter is one byte but two in UTF-8, which would upset the padding.
    return encodeText(text, options.Encoding);
}

std::string TextFormatDiff(const ProjectResult& before, const ProjectResult& after,
                           const ProjectDiff& diff, const ReportOptions& options,
                           const DiffView& view) {
    const std::string against = AgainstText(before, after);
    std::string text = TotalLine(before, after, diff) + "\n\n";
    AppendTableReport(text,
                      diffTable(UnitDiffHeaders, view.Units.Shown, UnitDiffCells, view.WithoutUnit),
                      "Units" + against);
    text += '\n';
    AppendTableReport(text, diffTable(ItemDiffHeaders, view.Items.Shown, ItemDiffCells),
                      "Routines/Constants" + against);
    if (HasRam(view)) {
        text += "\n" + RamLine(before, after, view) + "\n";
        // Tests the unfiltered units, so the table still appears, with its header alone, when
        // Shown is empty.
        if (!view.Ram.Units.empty()) {
            text += '\n';
            AppendTableReport(text, diffTable(UnitDiffHeaders, view.RamUnits.Shown, UnitDiffCells),
                              "RAM units" + against);
        }
    }
    std::vector<std::string> notes;
    // omittedText returns an empty string when nothing was left out, which keeps such tables out
    // of the notes.
    for (const std::string& note :
         {omittedText(view.Units, "Units"), omittedText(view.Items, "Routines/constants"),
          omittedText(view.RamUnits, "RAM units")})
        if (!note.empty())
            notes.push_back(note);
    if (!notes.empty())
        text += "\n" + JoinLines(notes);
    text += "\n" + JoinLines(DiffFacts(before, after, view));
    if (!options.Budgets.empty())
        text += "\n" + JoinLines(budgetLines(options.Budgets));
    return encodeText(text, options.Encoding);
}

std::string TextFormatWhy(const ProjectResult& run, std::uint32_t node,
                          const ReportOptions& options) {
    std::string text = JoinLines(WhyLines(run, node));
    return encodeText(text, options.Encoding);
}
