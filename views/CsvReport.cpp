/*
 * Writes one build, or the comparison of two, as comma-separated rows under a single header: six
 * columns for a build, nine for a comparison. Each row goes through csvLine, which escapes the
 * fields but does not check their number, so a new row must fill unused columns with empty
 * strings. The size unit follows the header, then come the figures, and the budget rows are last.
 */
#include "Formats.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "views/Escaping.h"
#include "views/Summaries.h"

namespace {

// Empty fields keep their commas, which holds the columns in place: "ram", "used", "", "12", "",
// "" gives "ram,used,,12,,".
std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}

// Budgets borrow the build report's columns: the subject stands under "unit" and the status under
// "type". An option such as "--max-total 90%" starts with a minus but is no number, so CsvField
// quotes it with an apostrophe in front.
std::string csvBudgets(const std::vector<BudgetCheck>& budgets) {
    std::string csv;
    for (const BudgetCheck& b : budgets)
        csv += csvLine({"budget", b.Option, "", std::to_string(b.Value), b.Subject,
                        BudgetStatusName(b.Status)});
    return csv;
}

// RAM in bytes: the used figure, each unit, each variable (its unit in the
// unit column, "(register)" for a register).
std::string csvRam(const ProjectResult& run) {
    std::string csv;
    // The used figure does not depend on the RAM section; the units and variables below do.
    if (const auto used = RamUsed(run))
        csv += csvLine({"ram", "used", "", std::to_string(*used), "", ""});
    if (!run.Ram.HasSection)
        return csv;
    for (const RamUnit& unit : run.Ram.Units)
        csv += csvLine({"ram-unit", unit.Name, "", std::to_string(unit.Size), "", ""});
    for (const RamVariable& v : run.Ram.Variables)
        csv += csvLine({"ram-variable", v.Name, v.AddressText, std::to_string(v.Size),
                        v.Register ? std::string("(register)") : v.Unit, ""});
    return csv;
}

} // namespace

std::string CsvReport(const ProjectResult& run, const ReportTables& tables,
                      const ReportOptions& options) {
    const RomTotals t = TotalsOf(run);
    std::string csv = csvLine({"kind", "name", "address", "size", "unit", "type"});
    csv += csvLine({"size-unit", UnitWords(ShownSizeUnit(run)), "", "", "", ""});
    if (options.Memory != MemoryTables::Rom)
        csv += csvRam(run);
    // A RAM-only report ends here, still with its budgets, and skips the ROM rows below.
    if (options.Memory == MemoryTables::Ram)
        return csv + csvBudgets(options.Budgets);
    for (const ResultRow* row : UnitRows(tables))
        csv += csvLine({"unit", row->Name, "", IntToStr(row->Size), "", ""});
    csv += csvLine({"no-unit", std::string(NoUnit), "", std::to_string(t.WithoutUnit), "", ""});
    csv += csvLine({"units", std::string(AllModules), "", std::to_string(t.InUnits), "", ""});
    csv += csvLine({"total", "Listing", "", std::to_string(t.Listing), "", ""});
    for (const ResultRow& row : tables.Items.Rows)
        csv += csvLine(
            {"item", row.Name, row.AddressText, IntToStr(row.Size), row.Unit, TypeText(row.Type)});
    // Without a capacity both rows are left out rather than written as zero. CompilerShown must be
    // set whenever Capacity is. A capacity of 49152 with 12288 used gives 36864 free.
    if (t.Capacity) {
        csv += csvLine({"capacity", "used", "", std::to_string(*t.CompilerShown), "", ""});
        csv += csvLine(
            {"capacity", "free", "", std::to_string(*t.Capacity - *t.CompilerShown), "", ""});
    }
    return csv + csvBudgets(options.Budgets);
}

std::string CsvDiff(const ProjectResult& after, const ProjectDiff& diff,
                    const ReportOptions& options, const DiffView& view) {
    std::string csv =
        csvLine({"kind", "name", "unit", "type", "old", "new", "change", "percent", "status"});
    csv += csvLine({"size-unit", UnitWords(ShownSizeUnit(after)), "", "", "", "", "", "", ""});
    // ItemDiffCells has to return the eight columns from name to status in the header's order;
    // with the kind inserted in front, percent is at index 7. The reference is taken after the
    // insert, which may move the cells.
    auto row = [&](const std::string& kind, const DiffEntry& e) {
        std::vector<std::string> cells = ItemDiffCells(e);
        cells.insert(cells.begin(), kind);
        std::string& percent = cells[7];
        // With the sign kept, "+3.4%" would not pass as a number in CsvField and would get an
        // apostrophe as a formula; "+3.4" stays a number. An empty percent has nothing to remove.
        if (!percent.empty())
            percent.pop_back(); // the number without "%"
        csv += csvLine(cells);
    };
    row("total", TotalEntry(diff));
    for (const DiffEntry* e : view.Units.Shown)
        row("unit", *e);
    if (view.WithoutUnit)
        row("no-unit", *view.WithoutUnit);
    for (const DiffEntry* e : view.Items.Shown)
        row("item", *e);
    if (HasRam(view))
        row("ram", view.Ram.Used);
    for (const DiffEntry* e : view.RamUnits.Shown)
        row("ram-unit", *e);
    // The value goes under "new" and the subject under "unit"; old, change and percent stay empty,
    // as a budget is checked against one build.
    for (const BudgetCheck& b : options.Budgets)
        csv += csvLine({"budget", b.Option, b.Subject, "", "", std::to_string(b.Value), "", "",
                        BudgetStatusName(b.Status)});
    return csv;
}
