/*
 * Builds the JSON documents for one build and for a comparison as ordered trees, then writes them
 * as text indented by two spaces. Helpers produce one section each, and both documents reuse those
 * for the build, the RAM and the budgets. The ordered JSON type keeps keys in the order they are
 * inserted, so rearranging an initializer changes the output. Missing values are mostly written as
 * null to keep the set of keys steady, but the call and source line sections, and the call fields
 * of an item, appear just when there is data for them.
 */
#include "Formats.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "views/CallReport.h"
#include "views/Summaries.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Names must pass through here before they enter the tree: the library's dump throws on a string
// that isn't valid UTF-8, and a single unconverted name would lose the whole document.
std::string utf8(const std::string& bytes) {
    return Windows1252ToUtf8(bytes);
}

// Keeps unknown apart from zero: an empty optional becomes null, a stored 0 stays 0.
Json optionalJson(const std::optional<std::uint64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// One decimal as a JSON number, as the texts round it.
Json oneDecimalJson(double value) {
    // Goes through the rounded text, so 33.333 becomes 33.3 in the JSON as well and agrees with
    // the other reports.
    return std::stod(OneDecimal(value));
}

// RAM of one build: ours, the log's figure, the units and the variables.
Json ramJson(const ProjectResult& run) {
    const RamResult& ram = run.Ram;
    // Both conditions are needed before the numbers of run.Ram mean anything. Without them the
    // lists stay empty and used is null, although reserved is written as 0.
    const bool known = run.RamAnalyzed && ram.HasSection;
    // The log's figure doesn't depend on known, so it can be present even when the analysis here
    // gave nothing.
    Json figure = nullptr;
    if (const auto& log = run.LogRamFigure)
        figure = {{"name", utf8(log->Label)},
                  {"used", log->Used},
                  {"free", optionalJson(log->Free)},
                  {"freeName", log->Free ? Json(utf8(log->FreeLabel)) : Json(nullptr)}};
    // Created explicitly as arrays, since a default-made value is null and an empty list would
    // then come out as null.
    Json units = Json::array();
    Json variables = Json::array();
    // A variable in a register has its unit written as null, whatever the unit field holds.
    if (known) {
        for (const RamUnit& unit : ram.Units)
            units.push_back({{"name", utf8(unit.Name)}, {"size", unit.Size}});
        for (const RamVariable& v : ram.Variables)
            variables.push_back(
                {{"name", utf8(v.Name)},
                 {"address", v.Address},
                 {"addressText", utf8(v.AddressText)},
                 {"size", v.Size},
                 {"register", v.Register},
                 {"unit", v.Register ? Json(nullptr) : Json(utf8(v.Unit))},
                 {"function", v.Function.empty() ? Json(nullptr) : Json(utf8(v.Function))}});
    }
    // The library turns a braced list into an object when each element is a pair that starts with
    // a string. An element of another shape would make the whole list an array.
    return {{"used", known ? Json(ram.Used) : Json(nullptr)},
            {"reserved", known ? ram.Reserved : 0},
            {"figure", figure},
            {"text", utf8(RamFigureLine(run))},
            {"error", run.RamError.empty() ? Json(nullptr) : Json(utf8(run.RamError))},
            {"units", units},
            {"variables", variables}};
}

// Hands over the scale as a fraction instead of a quotient, so a reader can convert sizes without
// a rounded factor.
Json scaleJson(SizeScale scale) {
    return {{"numerator", scale.Numerator}, {"denominator", scale.Denominator}};
}

// States other than the two tested fall through to stated, so a new state needs a branch of its
// own.
std::string logStateName(LogState state) {
    return state == LogState::Missing    ? "missing"
           : state == LogState::NoFigure ? "no-figure"
                                         : "stated";
}

// Describes one build; a comparison calls it for the baseline and again for this build, so both
// sides have the same shape.
Json buildJson(const ProjectResult& run) {
    const RomTotals t = TotalsOf(run);
    const DeviceSizeUnits units = SizeUnitsOf(run.DeviceName);
    Json log = nullptr;
    // The log section stays null without a capacity. With one, FillPercent must have a value too,
    // as its result is dereferenced directly.
    if (run.Capacity) {
        // Used, free and capacity are in the compiler's unit, and the keys ending in Shown are in
        // the unit of the report. Capacity is a sum: 3000 used and 1096 free give 4096.
        log = {{"unit", std::string(units.Compiler)},
               {"statedUnit", utf8(run.LogSizeUnit)},
               {"scale", scaleJson(units.FromCompiler)},
               {"used", optionalJson(t.Compiler)},
               {"free", Json(run.Capacity->Free)},
               {"capacity", Json(run.Capacity->Used + run.Capacity->Free)},
               {"usedShown", optionalJson(t.CompilerShown)},
               {"capacityShown", optionalJson(t.Capacity)},
               {"percentUsed", oneDecimalJson(*FillPercent(run))},
               {"listed", t.ListedInLogUnit}};
    }
    const auto note = SizeUnitNote(run);
    return {{"project", utf8(run.ProjectName)},
            {"device", utf8(run.DeviceName)},
            {"sizeUnit", std::string(units.Shown)},
            {"sizeScale",
             {{"listingUnit", std::string(units.Listed)},
              {"numerator", units.FromListing.Numerator},
              {"denominator", units.FromListing.Denominator}}},
            {"sizeNote", note ? Json(utf8(*note)) : Json(nullptr)},
            {"total",
             {{"listing", t.Listing},
              {"inUnits", t.InUnits},
              {"withoutUnit", t.WithoutUnit},
              {"items", run.Analysis.Items.size()},
              {"itemsWithoutUnit", t.ItemsWithoutUnit}}},
            {"logState", logStateName(run.Log)},
            {"romFigure", utf8(FillText(run))},
            {"log", log}};
}

// Carries the parts of each budget and its finished sentence, so a reader can compute with the
// numbers or print the text. An empty figure becomes null.
Json budgetsJson(const std::vector<BudgetCheck>& budgets) {
    Json list = Json::array();
    for (const BudgetCheck& b : budgets)
        list.push_back({{"option", utf8(b.Option)},
                        {"subject", utf8(b.Subject)},
                        {"value", b.Value},
                        {"limit", b.Limit},
                        {"figure", b.Figure.empty() ? Json(nullptr) : Json(utf8(b.Figure))},
                        {"status", BudgetStatusName(b.Status)},
                        {"text", utf8(BudgetText(b))}});
    return list;
}

// Keeps the order of the nodes, which matters for a call chain and a cycle, where neighbours in
// the list call one another.
Json namesJson(const ProjectResult& run, const std::vector<std::uint32_t>& nodes) {
    Json names = Json::array();
    for (std::uint32_t n : nodes)
        names.push_back(utf8(CallName(run, n)));
    return names;
}

// A depth that is unbounded or unknown is null, so Levels can't be mistaken for a real limit. The
// flags written beside it tell which of the two applies.
Json depthJson(const CallDepth& d) {
    return d.Unbounded || d.Unknown ? Json(nullptr) : Json(d.Levels);
}

// Needs run.Calls to be set, because it is dereferenced at once; JsonReport checks that before the
// call.
Json callsJson(const ProjectResult& run) {
    const CallAnalysis& a = *run.Calls;
    Json entries = Json::array();
    for (const CallEntry& e : a.Entries)
        entries.push_back({{"name", utf8(CallName(run, e.Node))},
                           {"kind", std::string(EntryKindName(e.Kind))},
                           {"depth", depthJson(e.Depth)},
                           {"chain", namesJson(run, e.Depth.Chain)},
                           {"atLeast", e.Depth.AtLeast},
                           {"unbounded", e.Depth.Unbounded},
                           {"unknown", e.Depth.Unknown}});
    const CallDepth worst = a.WorstCase();
    const auto irq = a.DeepestInterrupt();
    Json indirect = Json::array();
    for (const IndirectSite& site : a.Indirect)
        indirect.push_back(
            {{"routine", utf8(CallName(run, site.Node))}, {"address", site.Address}});
    Json cycles = Json::array();
    for (const auto& cycle : a.Cycles)
        cycles.push_back(namesJson(run, cycle));
    // The values in Unreachable are node numbers, used both for the name and as an index into
    // a.Nodes for the size.
    Json never = Json::array();
    for (std::uint32_t n : a.Unreachable)
        never.push_back(
            {{"name", utf8(CallName(run, n))}, {"size", ShownCallSize(run, a.Nodes[n].Size)}});
    // With no known hardware stack, both its depth and the answer to whether it is exceeded are
    // null, so false means it was compared and fits.
    return {{"entries", entries},
            {"worstCase",
             {{"depth", depthJson(worst)},
              {"main", a.MainDepth() ? depthJson(*a.MainDepth()) : Json(nullptr)},
              {"interrupt", irq ? depthJson(*irq) : Json(nullptr)},
              {"atLeast", worst.AtLeast},
              {"unbounded", worst.Unbounded},
              {"unknown", worst.Unknown},
              {"exceedsHardwareStack",
               a.HardwareStack ? Json(DepthExceeds(a, *a.HardwareStack)) : Json(nullptr)}}},
            {"hardwareStack", a.HardwareStack ? Json(*a.HardwareStack) : Json(nullptr)},
            {"indirectSites", indirect},
            {"cycles", cycles},
            {"unreachable", never}};
}

// Also needs run.Calls. It takes the first count lines as they stand, so a.Lines must already be
// ranked. With count 10 and 3 lines it lists 3, and sourceLines still gives the full number.
Json sourceLinesJson(const ProjectResult& run, std::size_t count) {
    const CallAnalysis& a = *run.Calls;
    Json top = Json::array();
    for (std::size_t k = 0; k < a.Lines.size() && k < count; ++k) {
        const SourceLineSize& l = a.Lines[k];
        top.push_back({{"file", utf8(l.File)},
                       {"line", l.Line},
                       {"text", utf8(l.Text)},
                       {"size", ShownCallSize(run, l.Size)}});
    }
    // NoLine is indexed by the enum's numeric value, so the order of NoLineKind and the layout of
    // that array have to change together.
    auto kind = [&](NoLineKind k) { return ShownCallSize(run, a.NoLine[static_cast<int>(k)]); };
    return {{"top", top},
            {"sourceLines", a.Lines.size()},
            {"beforeFirstReference", kind(NoLineKind::BeforeFirstReference)},
            {"dataInRoutines", kind(NoLineKind::DataInRoutine)},
            {"outsideTable", kind(NoLineKind::OutsideTable)},
            {"constants", kind(NoLineKind::Constant)},
            {"listed", ShownCallSize(run, a.ListedLines)}};
}

// Growth and shrinkage are both changed here, unlike the row classes of the HTML page; the sign of
// change tells them apart. The missing sides are tested before the sizes are compared.
std::string statusName(const DiffEntry& e) {
    if (!e.Old)
        return "new";
    if (!e.New)
        return "removed";
    return e.Change() == 0 ? "unchanged" : "changed";
}

// The shared form of a changed unit, item, total or RAM figure. Unit and type are added for items
// alone, and callers erase the keys that make no sense for their case.
Json diffEntryJson(const DiffEntry& e, bool item) {
    Json j = {{"name", utf8(e.Name)}};
    if (item) {
        j["unit"] = utf8(e.Unit);
        j["type"] = TypeText(e.Type);
    }
    const auto percent = PercentChange(e);
    j["old"] = optionalJson(e.Old);
    j["new"] = optionalJson(e.New);
    j["change"] = e.Change();
    j["percentChange"] = percent ? oneDecimalJson(*percent) : Json(nullptr);
    j["status"] = statusName(e);
    return j;
}

} // namespace

std::string JsonReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options) {
    Json units = Json::array();
    for (const ResultRow* row : UnitRows(tables))
        units.push_back({{"name", utf8(row->Name)}, {"size", row->Size}});
    // The same condition guards the node lookup, the extra item fields and the calls section, so
    // these appear together or not at all.
    const bool calls = options.Calls && run.Calls;
    const RoutineRows routines(run, calls ? tables.Selection : std::string());
    Json items = Json::array();
    for (const ResultRow& row : tables.Items.Rows) {
        Json item = {{"name", utf8(row.Name)},
                     {"address", row.Address ? Json(*row.Address) : Json(nullptr)},
                     {"addressText", utf8(row.AddressText)},
                     {"size", row.Size},
                     {"unit", utf8(row.Unit)},
                     {"type", TypeText(row.Type)}};
        // Rows without a call node lack these four keys altogether, so a reader must test for
        // them. The node number indexes Retained, Reachable and Nodes alike.
        if (const auto node = calls ? routines.NodeOf(row) : std::nullopt) {
            const CallAnalysis& a = *run.Calls;
            item["retained"] = ShownCallSize(run, a.Retained[*node]);
            // The cast makes the output true or false whatever element type Reachable holds; a
            // plain byte would be written as a number.
            item["reachable"] = static_cast<bool>(a.Reachable[*node]);
            item["callers"] = namesJson(run, a.Nodes[*node].Callers);
            item["callees"] = namesJson(run, a.Callees(*node));
        }
        items.push_back(std::move(item));
    }
    Json report = {
        {"schema", ReportSchemaVersion},           {"kind", "report"},   {"build", buildJson(run)},
        {"selectedUnit", utf8(tables.Selection)},  {"units", units},     {"items", items},
        {"budgets", budgetsJson(options.Budgets)}, {"ram", ramJson(run)}};
    if (calls)
        report["calls"] = callsJson(run);
    // Doesn't depend on options.Calls: the source lines need just the analysis and a requested
    // count, so this section can appear without the calls.
    if (options.SourceLines && run.Calls)
        report["lines"] = sourceLinesJson(run, *options.SourceLines);
    return report.dump(2) + "\n";
}

std::string JsonDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view) {
    // The lists hold the rows that view selected, in its order. What was left out is counted under
    // omitted.
    Json units = Json::array();
    for (const DiffEntry* e : view.Units.Shown)
        units.push_back(diffEntryJson(*e, false));
    Json items = Json::array();
    for (const DiffEntry* e : view.Items.Shown)
        items.push_back(diffEntryJson(*e, true));
    // Reuses the entry form for the totals, then drops the name and status so that just sizes and
    // change remain.
    Json total = diffEntryJson(TotalEntry(diff), false);
    total.erase("name");
    total.erase("status");
    // If there is no entry for code without a unit, one with zero sizes takes its place, so the
    // key holds an object in either case. Its status is kept, unlike that of the totals.
    const DiffEntry none = view.WithoutUnit.value_or(DiffEntry{std::string(NoUnit), {}, 0, 0, 0});
    Json withoutUnit = diffEntryJson(none, false);
    withoutUnit.erase("name");
    Json ramUnits = Json::array();
    for (const DiffEntry* e : view.RamUnits.Shown)
        ramUnits.push_back(diffEntryJson(*e, false));
    Json ramChange = diffEntryJson(view.Ram.Used, false);
    ramChange.erase("name");
    ramChange.erase("status");
    // The changes are written even when the builds aren't comparable, so a reader should check
    // comparable before using them. The omitted counts add the rows cut off by limits to the
    // hidden unchanged ones.
    Json report = {
        {"schema", ReportSchemaVersion},
        {"kind", "diff"},
        {"baseline", buildJson(before)},
        {"build", buildJson(after)},
        {"comparable", !view.Incomparable},
        {"incomparableReason", view.Incomparable ? Json(utf8(*view.Incomparable)) : Json(nullptr)},
        {"change", total},
        {"units", units},
        {"withoutUnit", withoutUnit},
        {"items", items},
        {"omitted",
         {{"units", view.Units.Rest.size() + view.Units.HiddenUnchanged},
          {"items", view.Items.Rest.size() + view.Items.HiddenUnchanged}}},
        {"budgets", budgetsJson(options.Budgets)},
        {"ram",
         {{"baseline", ramJson(before)},
          {"build", ramJson(after)},
          {"change", ramChange},
          {"units", ramUnits},
          {"omittedUnits", view.RamUnits.Rest.size() + view.RamUnits.HiddenUnchanged}}}};
    return report.dump(2) + "\n";
}
