/*
 * Supplies the texts, cells and row selections that report writers draw on, so that the same facts
 * are worded in one place. DiffViewOf gathers what a comparison shows; HasRam, RamLine and
 * DiffFacts read that view, while TotalLine works from the diff itself. Rows are handed out as
 * pointers and not as copies, so the tables and the diff they come from must outlive them.
 */
#include "ReportParts.h"

#include "analysis/ListingAnalysis.h"
#include "views/Summaries.h"

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Absent and zero stay apart: no value gives an empty text, 0 gives "0".
std::string OptionalText(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::string PercentText(const std::optional<double>& value) {
    if (!value)
        return {};
    const std::string text = OneDecimal(*value);
    // A rise gets a plus, so 2.5 becomes "+2.5%", unless it rounds to "0.0", where a sign would
    // stand before a figure that shows no change.
    return (*value > 0 && text != "0.0" ? "+" : "") + text + "%";
}

std::string TypeText(char type) {
    // A type of 0 means none; put into the string it would be an invisible NUL character.
    return type ? std::string(1, type) : std::string();
}

// The order is relied on: DiffFacts keeps the first two facts and drops the others, so device and
// unit must stay in front. The RAM fact comes last because it may be missing.
std::vector<std::string> BuildFacts(const ProjectResult& run, const RomTotals& totals) {
    std::vector<std::string> facts;
    facts.push_back("Device: " + (run.DeviceName.empty() ? std::string("none") : run.DeviceName));
    std::string unit = "All sizes in: " + ShownSizeUnit(run);
    if (auto note = SizeUnitNote(run))
        unit += " (" + *note + ")";
    facts.push_back(unit);
    facts.push_back(TotalsText(run, totals));
    facts.push_back(FillText(run, totals));
    if (auto ram = RamFillText(run))
        facts.push_back(*ram);
    return facts;
}

std::vector<std::string> BuildFacts(const ProjectResult& run) {
    return BuildFacts(run, TotalsOf(run));
}

std::vector<const ResultRow*> UnitRows(const ReportTables& tables) {
    // The pointers lead into tables.Modules.Rows and hold only while that list is unchanged. The
    // AllModules row is left out, so a caller that wants a sum adds its own, as MarkdownReport
    // does.
    std::vector<const ResultRow*> rows;
    for (const ResultRow& row : tables.Modules.Rows)
        if (row.Name != AllModules)
            rows.push_back(&row);
    return rows;
}

std::string SourceLinesTitle(const ProjectResult& run) {
    return "ROM per source line of project \"" + run.ProjectName + "\"";
}

namespace {

// The items without a unit as a row of the unit table, when either build has some.
std::optional<DiffEntry> withoutUnitRow(const ProjectDiff& diff) {
    if (!diff.WithoutUnit.Old && !diff.WithoutUnit.New)
        return std::nullopt;
    // Works on a copy, so the diff keeps its absent sides. With Old absent and New at 12 the row
    // reads 0 and 12, and PercentChange has nothing to state because the old size is 0.
    DiffEntry e = diff.WithoutUnit;
    e.Name = std::string(NoUnit);
    // A build without such items has none of them: 0, not absent.
    e.Old = e.Old.value_or(0);
    e.New = e.New.value_or(0);
    return e;
}

std::string ramSideText(const std::optional<std::uint64_t>& used) {
    return used ? std::to_string(*used) : std::string("not stated");
}

} // namespace

DiffView DiffViewOf(const ProjectResult& before, const ProjectResult& after,
                    const ProjectDiff& diff, const DiffFilter& filter) {
    DiffView view{SelectDiffRows(diff.Units, filter),
                  SelectDiffRows(diff.Items, filter),
                  withoutUnitRow(diff),
                  IncomparableReason(before, after),
                  DiffRam(before, after),
                  {}};
    // Has to come after the view is built, because these rows point into the view's own Ram.Units
    // and not into the diff. A copy of the view would still point into the units of the first one.
    view.RamUnits = SelectDiffRows(view.Ram.Units, filter);
    return view;
}

DiffEntry TotalEntry(const ProjectDiff& diff) {
    // Puts the two totals into the form of an entry, so that PercentChange can work on them as on
    // a row.
    DiffEntry e;
    e.Name = "Listing";
    e.Old = diff.OldTotal;
    e.New = diff.NewTotal;
    return e;
}

bool HasRam(const DiffView& view) {
    // A stated figure of 0 still counts, as the test is whether a value is present.
    return view.Ram.Used.Old || view.Ram.Used.New;
}

// These lists, the cell functions below and the alignment rules of the Markdown tables must keep
// the same columns in the same order: six for units, eight for items.
const std::vector<std::string> UnitDiffHeaders = {"Unit", "Old", "New", "Change", "%", "Status"};
const std::vector<std::string> ItemDiffHeaders = {"Name", "Unit",   "Type", "Old",
                                                  "New",  "Change", "%",    "Status"};

std::vector<std::string> UnitDiffCells(const DiffEntry& e) {
    return {e.Name,
            OptionalText(e.Old),
            OptionalText(e.New),
            SignedText(e.Change()),
            PercentText(PercentChange(e)),
            e.Status()};
}

std::vector<std::string> ItemDiffCells(const DiffEntry& e) {
    std::vector<std::string> cells = UnitDiffCells(e);
    // Unit and type go in right behind the name, which turns the six unit cells into the eight
    // that ItemDiffHeaders names.
    cells.insert(cells.begin() + 1, {e.Unit, TypeText(e.Type)});
    return cells;
}

std::string AgainstText(const ProjectResult& before, const ProjectResult& after) {
    return " of project \"" + after.ProjectName + "\" against \"" + before.ProjectName + "\"";
}

std::string TotalLine(const ProjectResult& before, const ProjectResult& after,
                      const ProjectDiff& diff) {
    const DiffEntry total = TotalEntry(diff);
    // Empty when the old total is 0, and then the comma before it is dropped too. From 1000 to
    // 1025 it is "+2.5%".
    const std::string percent = PercentText(PercentChange(total));
    return "Total" + AgainstText(before, after) + ": " + std::to_string(diff.OldTotal) + " -> " +
           std::to_string(diff.NewTotal) + " (" + SignedText(diff.TotalChange()) +
           (percent.empty() ? "" : ", " + percent) + ")";
}

std::string RamLine(const ProjectResult& before, const ProjectResult& after, const DiffView& view) {
    const DiffEntry& used = view.Ram.Used;
    const std::string percent = PercentText(PercentChange(used));
    return "RAM" + AgainstText(before, after) + ": " + ramSideText(used.Old) + " -> " +
           ramSideText(used.New) + " (" + SignedText(used.Change()) +
           (percent.empty() ? "" : ", " + percent) + ")";
}

std::vector<std::string> DiffFacts(const ProjectResult& before, const ProjectResult& after,
                                   const DiffView& view) {
    std::vector<std::string> facts;
    // Here device and unit cannot be stated once for both builds, so the full facts of each are
    // listed, indented under a line that says whose they are.
    if (view.Incomparable) {
        facts.push_back("Compared although " + *view.Incomparable +
                        " (--allow-device-change): the sizes are not in one unit");
        facts.push_back("Baseline:");
        for (const std::string& f : BuildFacts(before))
            facts.push_back("  " + f);
        facts.push_back("This build:");
        for (const std::string& f : BuildFacts(after))
            facts.push_back("  " + f);
        return facts;
    }
    // Comparable builds share device and unit, so these are taken from the later build alone and
    // only the totals are given twice.
    facts = BuildFacts(after);
    facts.erase(facts.begin() + 2, facts.end()); // device and unit hold for both
    facts.push_back("Baseline: " + TotalsText(before));
    facts.push_back("This build: " + TotalsText(after));
    return facts;
}
