#include "ReportFormats.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "project/Totals.h"
#include "views/CallReport.h"
#include "views/HtmlReport.h"
#include "views/RamReport.h"
#include "views/Summaries.h"
#include "views/TextReport.h"
#include "views/TreemapModel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Json = nlohmann::ordered_json;

namespace {

const std::string noUnit(NoUnit);

std::string utf8(const std::string& bytes) {
    return Windows1252ToUtf8(bytes);
}

std::string optionalText(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

Json optionalJson(const std::optional<std::uint64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// One decimal as a JSON number, as the texts round it.
Json oneDecimalJson(double value) {
    return std::stod(OneDecimal(value));
}

std::string percentText(const std::optional<double>& value) {
    if (!value)
        return {};
    const std::string text = OneDecimal(*value);
    return (*value > 0 && text != "0.0" ? "+" : "") + text + "%";
}

std::string typeText(char type) {
    return type ? std::string(1, type) : std::string();
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// A number as the reports write one: "-12", "+3", "262.2".
bool isNumberText(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view("0") : text.substr(dot + 1);
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(whole) && digits(fraction);
}

// A spreadsheet takes a cell that starts with one of these for a formula
// (a source file named "=HYPERLINK(...).c" would become a live link).
bool readAsFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos &&
           !isNumberText(text);
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes
// doubled. A text a spreadsheet would read as a formula gets a quote in front
// inside the quoted field, the usual defence; numbers such as a change of -12
// stay numbers.
std::string csvField(const std::string& bytes) {
    std::string text = utf8(bytes);
    const bool formula = readAsFormula(text);
    if (formula)
        text.insert(0, 1, '\'');
    else if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + csvField(fields[i]);
    return line + "\r\n";
}

// Every character Markdown or the HTML inside it could read as markup is
// escaped, so that a name shows as it is: no emphasis, strikethrough, tag,
// link or entity. An "@" gets a zero-width space after it, so that a name
// such as "@owner" mentions no one in a pull request's comment (a backslash
// would not keep the mention from being made).
std::string mdCell(const std::string& bytes) {
    std::string cell;
    for (char c : utf8(bytes)) {
        if (std::string_view("\\`*_|~<>[]&#!").find(c) != std::string_view::npos)
            cell += '\\';
        cell += (c == '\r' || c == '\n') ? ' ' : c;
        if (c == '@')
            cell += "&#8203;";
    }
    return cell;
}

std::string mdRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells)
        row += " " + mdCell(cell) + " |";
    return row + "\n";
}

// What a build is: its device, the unit of its sizes and why, its totals and
// the log's figures. Windows-1252 bytes.
std::vector<std::string> buildFacts(const ProjectResult& run, const RomTotals& totals) {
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

std::vector<std::string> buildFacts(const ProjectResult& run) {
    return buildFacts(run, TotalsOf(run));
}

// RAM of one build: ours, the log's figure, the units and the variables.
Json ramJson(const ProjectResult& run) {
    const RamResult& ram = run.Ram;
    const bool known = run.RamAnalyzed && ram.HasSection;
    Json figure = nullptr;
    if (const auto& log = run.LogRamFigure)
        figure = {{"name", utf8(log->Label)},
                  {"used", log->Used},
                  {"free", optionalJson(log->Free)},
                  {"freeName", log->Free ? Json(utf8(log->FreeLabel)) : Json(nullptr)}};
    Json units = Json::array();
    Json variables = Json::array();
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
    return {{"used", known ? Json(ram.Used) : Json(nullptr)},
            {"reserved", known ? ram.Reserved : 0},
            {"figure", figure},
            {"text", utf8(RamFigureLine(run))},
            {"error", run.RamError.empty() ? Json(nullptr) : Json(utf8(run.RamError))},
            {"units", units},
            {"variables", variables}};
}

Json scaleJson(SizeScale scale) {
    return {{"numerator", scale.Numerator}, {"denominator", scale.Denominator}};
}

std::string logStateName(LogState state) {
    switch (state) {
    case LogState::Missing:
        return "missing";
    case LogState::NoFigure:
        return "no-figure";
    case LogState::Stated:
        break;
    }
    return "stated";
}

Json buildJson(const ProjectResult& run) {
    const RomTotals t = TotalsOf(run);
    const DeviceSizeUnits units = SizeUnitsOf(run.DeviceName);
    Json log = nullptr;
    if (run.Capacity) {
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

std::vector<std::string> budgetLines(const std::vector<BudgetCheck>& budgets) {
    std::vector<std::string> lines;
    if (budgets.empty())
        return lines;
    lines.push_back("Budgets:");
    for (const BudgetCheck& b : budgets) {
        std::string status = BudgetStatusName(b.Status);
        status.resize(10, ' ');
        lines.push_back("  " + status + BudgetText(b));
    }
    return lines;
}

std::string mdBudgets(const std::vector<BudgetCheck>& budgets) {
    if (budgets.empty())
        return {};
    std::string md = "\n| Budget | Status |\n|:---|:---|\n";
    for (const BudgetCheck& b : budgets) {
        const char* mark = b.Status == BudgetStatus::Met      ? ":white_check_mark: "
                           : b.Status == BudgetStatus::Warned ? ":warning: "
                                                              : ":x: ";
        md += "| " + mdCell(BudgetText(b)) + " | " + mark + BudgetStatusName(b.Status) + " |\n";
    }
    return md;
}

// The text format goes to terminals and build logs as it is, so nothing in a
// name may act there. Control bytes (all below 0x20 but the line feed, 0x7F,
// and the five bytes Windows-1252 leaves undefined, which would become C1
// controls) become "?": no terminal escape. A line that would start, after
// blanks, with "::" or "##" (a workflow command of a CI runner) gets a "'"
// in front of them, which shifts that one row by a column.
// Returns whether it saw a byte beyond ASCII.
bool neutralizeText(std::string& bytes) {
    // One table lookup a byte: a report is megabytes, nearly all of them kept.
    static constexpr std::array<char, 256> shown = [] {
        std::array<char, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<std::size_t>(b)] = (b < 0x20 && b != '\n') || b == 0x7F ||
                                                         b == 0x81 || b == 0x8D || b == 0x8F ||
                                                         b == 0x90 || b == 0x9D
                                                     ? '?'
                                                     : static_cast<char>(b);
        return table;
    }();
    // Sixteen bytes at a time where none of them is a control byte or
    // beyond ASCII, which nearly all of a report is.
    std::size_t at = 0;
    bool beyond = false;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        // Signed: a byte beyond ASCII is below the space too.
        const __m128i below =
            _mm_andnot_si128(_mm_cmpeq_epi8(block, lf), _mm_cmplt_epi8(block, space));
        if (_mm_movemask_epi8(_mm_or_si128(below, _mm_cmpeq_epi8(block, del))) == 0)
            continue;
        for (std::size_t i = at; i < at + 16; ++i) {
            beyond = beyond || static_cast<unsigned char>(bytes[i]) >= 0x80;
            bytes[i] = shown[static_cast<unsigned char>(bytes[i])];
        }
    }
#endif
    for (; at < bytes.size(); ++at) {
        beyond = beyond || static_cast<unsigned char>(bytes[at]) >= 0x80;
        bytes[at] = shown[static_cast<unsigned char>(bytes[at])];
    }
    // Where a "'" goes, gathered first: one copy for them all, however many.
    // Only where "::" or "##" stands can one go: each is looked for, and
    // kept where only blanks stand before it on its line.
    std::vector<std::size_t> quoted;
    const std::string_view text(bytes);
    for (const std::string_view command : {std::string_view("::"), std::string_view("##")})
        for (std::size_t found = text.find(command); found != std::string_view::npos;
             found = text.find(command, found + 1)) {
            std::size_t start = found;
            while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\xa0'))
                --start;
            if (start == 0 || text[start - 1] == '\n')
                quoted.push_back(found);
        }
    if (quoted.empty())
        return beyond;
    std::sort(quoted.begin(), quoted.end());
    std::string quotedText;
    quotedText.reserve(bytes.size() + quoted.size());
    std::size_t from = 0;
    for (const std::size_t at : quoted) {
        quotedText.append(bytes, from, at - from);
        quotedText += '\'';
        from = at;
    }
    quotedText.append(bytes, from);
    bytes = std::move(quotedText);
    return beyond;
}

std::string encodeText(std::string& bytes, TextEncoding encoding) {
    if (neutralizeText(bytes) && encoding == TextEncoding::Utf8) {
        // Only what follows the first byte beyond ASCII needs converting;
        // it is looked for eight bytes at a time.
        std::size_t at = 0;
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

// --- Reports of one build -------------------------------------------------

std::string sourceLinesTitle(const ProjectResult& run) {
    return "ROM per source line of project \"" + run.ProjectName + "\"";
}

// A Markdown table from cells, the header row first.
std::string mdTable(const TextTable& cells, const std::string& rule) {
    std::string md;
    for (std::size_t r = 0; r < cells.size(); ++r)
        md += mdRow(cells[r]) + (r == 0 ? rule : "");
    return md;
}

Json namesJson(const ProjectResult& run, const std::vector<std::uint32_t>& nodes) {
    Json names = Json::array();
    for (std::uint32_t n : nodes)
        names.push_back(utf8(CallName(run, n)));
    return names;
}

Json depthJson(const CallDepth& d) {
    return d.Unbounded || d.Unknown ? Json(nullptr) : Json(d.Levels);
}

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
    Json never = Json::array();
    for (std::uint32_t n : a.Unreachable)
        never.push_back(
            {{"name", utf8(CallName(run, n))}, {"size", ShownCallSize(run, a.Nodes[n].Size)}});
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
    auto kind = [&](NoLineKind k) { return ShownCallSize(run, a.NoLine[static_cast<int>(k)]); };
    return {{"top", top},
            {"sourceLines", a.Lines.size()},
            {"beforeFirstReference", kind(NoLineKind::BeforeFirstReference)},
            {"dataInRoutines", kind(NoLineKind::DataInRoutine)},
            {"outsideTable", kind(NoLineKind::OutsideTable)},
            {"constants", kind(NoLineKind::Constant)},
            {"listed", ShownCallSize(run, a.ListedLines)}};
}

// The unit rows without "All__", in the table's order.
std::vector<const ResultRow*> unitRows(const ReportTables& tables) {
    std::vector<const ResultRow*> rows;
    for (const ResultRow& row : tables.Modules.Rows)
        if (row.Name != AllModules)
            rows.push_back(&row);
    return rows;
}

std::string textReport(const ProjectResult& run, const ReportTables& tables,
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
        const std::size_t inUnits = run.Analysis.Items.size() - t.ItemsWithoutUnit;
        const TextTable totals = {{"Total", "Size", "Items"},
                                  {"All__ (the units)",
                                   IntToStr(static_cast<std::int64_t>(t.InUnits)),
                                   IntToStr(static_cast<std::int64_t>(inUnits))},
                                  {noUnit, IntToStr(static_cast<std::int64_t>(t.WithoutUnit)),
                                   IntToStr(static_cast<std::int64_t>(t.ItemsWithoutUnit))},
                                  {"Listing", IntToStr(static_cast<std::int64_t>(t.Listing)),
                                   IntToStr(static_cast<std::int64_t>(run.Analysis.Items.size()))}};
        text += '\n';
        AppendTableReport(text, totals, "Totals of project \"" + run.ProjectName + "\"");
    }
    if (options.Memory != MemoryTables::Rom)
        text += (text.empty() ? "" : "\n") + joinLines(RamReportLines(run));
    if (options.Calls && run.Calls)
        text += (text.empty() ? "" : "\n") + CallsReportText(run);
    if (options.SourceLines && run.Calls) {
        text += text.empty() ? "" : "\n";
        AppendTableReport(text, SourceLineTable(run, options.SourceLines), sourceLinesTitle(run));
    }
    text += "\n" + joinLines(buildFacts(run, t));
    if (!options.Budgets.empty())
        text += "\n" + joinLines(budgetLines(options.Budgets));
    return encodeText(text, options.Encoding);
}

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

std::string csvReport(const ProjectResult& run, const ReportTables& tables,
                      const ReportOptions& options) {
    const RomTotals t = TotalsOf(run);
    std::string csv = csvLine({"kind", "name", "address", "size", "unit", "type"});
    csv += csvLine({"size-unit", UnitWords(ShownSizeUnit(run)), "", "", "", ""});
    if (options.Memory != MemoryTables::Rom)
        csv += csvRam(run);
    if (options.Memory == MemoryTables::Ram)
        return csv + csvBudgets(options.Budgets);
    for (const ResultRow* row : unitRows(tables))
        csv += csvLine({"unit", row->Name, "", IntToStr(row->Size), "", ""});
    csv += csvLine({"no-unit", noUnit, "", std::to_string(t.WithoutUnit), "", ""});
    csv += csvLine({"units", std::string(AllModules), "", std::to_string(t.InUnits), "", ""});
    csv += csvLine({"total", "Listing", "", std::to_string(t.Listing), "", ""});
    for (const ResultRow& row : tables.Items.Rows)
        csv += csvLine(
            {"item", row.Name, row.AddressText, IntToStr(row.Size), row.Unit, typeText(row.Type)});
    if (t.Capacity) {
        csv += csvLine({"capacity", "used", "", std::to_string(*t.CompilerShown), "", ""});
        csv += csvLine(
            {"capacity", "free", "", std::to_string(*t.Capacity - *t.CompilerShown), "", ""});
    }
    return csv + csvBudgets(options.Budgets);
}

std::string jsonReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options) {
    Json units = Json::array();
    for (const ResultRow* row : unitRows(tables))
        units.push_back({{"name", utf8(row->Name)}, {"size", row->Size}});
    const bool calls = options.Calls && run.Calls;
    const RoutineRows routines(run, calls ? tables.Selection : std::string());
    Json items = Json::array();
    for (const ResultRow& row : tables.Items.Rows) {
        Json item = {{"name", utf8(row.Name)},
                     {"address", row.Address ? Json(*row.Address) : Json(nullptr)},
                     {"addressText", utf8(row.AddressText)},
                     {"size", row.Size},
                     {"unit", utf8(row.Unit)},
                     {"type", typeText(row.Type)}};
        if (const auto node = calls ? routines.NodeOf(row) : std::nullopt) {
            const CallAnalysis& a = *run.Calls;
            item["retained"] = ShownCallSize(run, a.Retained[*node]);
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
    if (options.SourceLines && run.Calls)
        report["lines"] = sourceLinesJson(run, *options.SourceLines);
    return report.dump(2) + "\n";
}

// The RAM report as Markdown: the figure line, then units and variables.
std::string mdRam(const ProjectResult& run) {
    std::string md = "### " + mdCell("RAM of project \"" + run.ProjectName + "\"") + "\n\n" +
                     mdCell(RamFigureLine(run)) + "  \n";
    if (!run.RamError.empty())
        md += mdCell(run.RamError) + "  \n";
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

std::string markdownReport(const ProjectResult& run, const ReportTables& tables,
                           const ReportOptions& options) {
    // The summary first: what a reader of a pull request looks for.
    std::string md;
    for (const std::string& fact : buildFacts(run))
        md += mdCell(fact) + "  \n";
    md += mdBudgets(options.Budgets);
    if (options.Memory != MemoryTables::Ram) {
        const RomTotals t = TotalsOf(run);
        const TextTable items = TableCells(tables.Items);
        md += "\n### " + mdCell(ModuleReportTitle(run.ProjectName)) +
              "\n\n| Name | Size |\n|:---|---:|\n";
        for (const ResultRow* row : unitRows(tables))
            md += mdRow({row->Name, IntToStr(row->Size)});
        md += mdRow({noUnit, std::to_string(t.WithoutUnit)});
        md += "| **All\\_\\_ (the units)** | **" + std::to_string(t.InUnits) + "** |\n";
        md += "| **Listing** | **" + std::to_string(t.Listing) + "** |\n";
        md += "\n### " + mdCell(ItemReportTitle(run.ProjectName, tables.Selection)) + "\n\n" +
              mdRow(items[0]) + "|:---|:---|---:|:---|:---|\n";
        for (std::size_t r = 1; r < items.size(); ++r)
            md += mdRow(items[r]);
    }
    if (options.Memory != MemoryTables::Rom)
        md += "\n" + mdRam(run);
    if (options.Calls && run.Calls) {
        md += "\n### " + mdCell("Calls of project \"" + run.ProjectName + "\"") + "\n\n" +
              mdTable(EntryTable(run), "|:---|:---|:---|:---|\n");
        for (const std::string& fact : CallFacts(run))
            md += mdCell(fact) + "  \n";
    }
    if (options.SourceLines && run.Calls)
        md += "\n### " + mdCell(sourceLinesTitle(run)) + "\n\n" +
              mdTable(SourceLineTable(run, options.SourceLines), "|:---|---:|---:|:---|\n");
    return md;
}

// --- Comparisons of two builds --------------------------------------------

std::string statusName(const DiffEntry& e) {
    if (!e.Old)
        return "new";
    if (!e.New)
        return "removed";
    return e.Change() == 0 ? "unchanged" : "changed";
}

const std::vector<std::string> unitDiffHeaders = {"Unit", "Old", "New", "Change", "%", "Status"};
const std::vector<std::string> itemDiffHeaders = {"Name", "Unit",   "Type", "Old",
                                                  "New",  "Change", "%",    "Status"};

std::vector<std::string> unitDiffCells(const DiffEntry& e) {
    return {e.Name,
            optionalText(e.Old),
            optionalText(e.New),
            SignedText(e.Change()),
            percentText(PercentChange(e)),
            e.Status()};
}

std::vector<std::string> itemDiffCells(const DiffEntry& e) {
    return {e.Name,
            e.Unit,
            typeText(e.Type),
            optionalText(e.Old),
            optionalText(e.New),
            SignedText(e.Change()),
            percentText(PercentChange(e)),
            e.Status()};
}

// The items without a unit as a row of the unit table, when either build has some.
std::optional<DiffEntry> withoutUnitRow(const ProjectDiff& diff) {
    if (!diff.WithoutUnit.Old && !diff.WithoutUnit.New)
        return std::nullopt;
    DiffEntry e = diff.WithoutUnit;
    e.Name = noUnit;
    // A build without such items has none of them: 0, not absent.
    e.Old = e.Old.value_or(0);
    e.New = e.New.value_or(0);
    return e;
}

DiffEntry totalEntry(const ProjectDiff& diff) {
    DiffEntry e;
    e.Name = "Listing";
    e.Old = diff.OldTotal;
    e.New = diff.NewTotal;
    return e;
}

struct DiffView {
    DiffRows Units;
    DiffRows Items;
    std::optional<DiffEntry> WithoutUnit;
    std::optional<std::string> Incomparable;
    RamDiff Ram;
    DiffRows RamUnits; // into Ram.Units
};

DiffView viewOf(const ProjectResult& before, const ProjectResult& after, const ProjectDiff& diff,
                const DiffFilter& filter) {
    DiffView view{SelectDiffRows(diff.Units, filter),
                  SelectDiffRows(diff.Items, filter),
                  withoutUnitRow(diff),
                  IncomparableReason(before, after),
                  DiffRam(before, after),
                  {}};
    view.RamUnits = SelectDiffRows(view.Ram.Units, filter);
    return view;
}

// Whether either build states its RAM, by our count or the log's.
bool hasRam(const DiffView& view) {
    return view.Ram.Used.Old || view.Ram.Used.New;
}

std::string ramSideText(const std::optional<std::uint64_t>& used) {
    return used ? std::to_string(*used) : std::string("not stated");
}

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

std::string againstText(const ProjectResult& before, const ProjectResult& after) {
    return " of project \"" + after.ProjectName + "\" against \"" + before.ProjectName + "\"";
}

std::string totalLine(const ProjectResult& before, const ProjectResult& after,
                      const ProjectDiff& diff) {
    const DiffEntry total = totalEntry(diff);
    const std::string percent = percentText(PercentChange(total));
    return "Total" + againstText(before, after) + ": " + std::to_string(diff.OldTotal) + " -> " +
           std::to_string(diff.NewTotal) + " (" + SignedText(diff.TotalChange()) +
           (percent.empty() ? "" : ", " + percent) + ")";
}

std::string ramLine(const ProjectResult& before, const ProjectResult& after, const DiffView& view) {
    const DiffEntry& used = view.Ram.Used;
    const std::string percent = percentText(PercentChange(used));
    return "RAM" + againstText(before, after) + ": " + ramSideText(used.Old) + " -> " +
           ramSideText(used.New) + " (" + SignedText(used.Change()) +
           (percent.empty() ? "" : ", " + percent) + ")";
}

// The two builds' devices and units, said once when they agree.
std::vector<std::string> diffFacts(const ProjectResult& before, const ProjectResult& after,
                                   const DiffView& view) {
    std::vector<std::string> facts;
    if (view.Incomparable) {
        facts.push_back("Compared although " + *view.Incomparable +
                        " (--allow-device-change): the sizes are not in one unit");
        facts.push_back("Baseline:");
        for (const std::string& f : buildFacts(before))
            facts.push_back("  " + f);
        facts.push_back("This build:");
        for (const std::string& f : buildFacts(after))
            facts.push_back("  " + f);
        return facts;
    }
    facts = buildFacts(after);
    facts.erase(facts.begin() + 2, facts.end()); // device and unit hold for both
    facts.push_back("Baseline: " + TotalsText(before));
    facts.push_back("This build: " + TotalsText(after));
    return facts;
}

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

std::string textDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view) {
    const std::string against = againstText(before, after);
    std::string text = totalLine(before, after, diff) + "\n\n";
    AppendTableReport(text,
                      diffTable(unitDiffHeaders, view.Units.Shown, unitDiffCells, view.WithoutUnit),
                      "Units" + against);
    text += '\n';
    AppendTableReport(text, diffTable(itemDiffHeaders, view.Items.Shown, itemDiffCells),
                      "Routines/Constants" + against);
    if (hasRam(view)) {
        text += "\n" + ramLine(before, after, view) + "\n";
        if (!view.Ram.Units.empty()) {
            text += '\n';
            AppendTableReport(text, diffTable(unitDiffHeaders, view.RamUnits.Shown, unitDiffCells),
                              "RAM units" + against);
        }
    }
    std::vector<std::string> notes;
    for (const std::string& note :
         {omittedText(view.Units, "Units"), omittedText(view.Items, "Routines/constants"),
          omittedText(view.RamUnits, "RAM units")})
        if (!note.empty())
            notes.push_back(note);
    if (!notes.empty())
        text += "\n" + joinLines(notes);
    text += "\n" + joinLines(diffFacts(before, after, view));
    if (!options.Budgets.empty())
        text += "\n" + joinLines(budgetLines(options.Budgets));
    return encodeText(text, options.Encoding);
}

std::string csvDiff(const ProjectResult& after, const ProjectDiff& diff,
                    const ReportOptions& options, const DiffView& view) {
    std::string csv =
        csvLine({"kind", "name", "unit", "type", "old", "new", "change", "percent", "status"});
    csv += csvLine({"size-unit", UnitWords(ShownSizeUnit(after)), "", "", "", "", "", "", ""});
    auto row = [&](const std::string& kind, const DiffEntry& e) {
        std::vector<std::string> cells = itemDiffCells(e);
        cells.insert(cells.begin(), kind);
        std::string& percent = cells[7];
        if (!percent.empty())
            percent.pop_back(); // the number without "%"
        csv += csvLine(cells);
    };
    row("total", totalEntry(diff));
    for (const DiffEntry* e : view.Units.Shown)
        row("unit", *e);
    if (view.WithoutUnit)
        row("no-unit", *view.WithoutUnit);
    for (const DiffEntry* e : view.Items.Shown)
        row("item", *e);
    if (hasRam(view))
        row("ram", view.Ram.Used);
    for (const DiffEntry* e : view.RamUnits.Shown)
        row("ram-unit", *e);
    for (const BudgetCheck& b : options.Budgets)
        csv += csvLine({"budget", b.Option, b.Subject, "", "", std::to_string(b.Value), "", "",
                        BudgetStatusName(b.Status)});
    return csv;
}

Json diffEntryJson(const DiffEntry& e, bool item) {
    Json j = {{"name", utf8(e.Name)}};
    if (item) {
        j["unit"] = utf8(e.Unit);
        j["type"] = typeText(e.Type);
    }
    const auto percent = PercentChange(e);
    j["old"] = optionalJson(e.Old);
    j["new"] = optionalJson(e.New);
    j["change"] = e.Change();
    j["percentChange"] = percent ? oneDecimalJson(*percent) : Json(nullptr);
    j["status"] = statusName(e);
    return j;
}

std::string jsonDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view) {
    Json units = Json::array();
    for (const DiffEntry* e : view.Units.Shown)
        units.push_back(diffEntryJson(*e, false));
    Json items = Json::array();
    for (const DiffEntry* e : view.Items.Shown)
        items.push_back(diffEntryJson(*e, true));
    Json total = diffEntryJson(totalEntry(diff), false);
    total.erase("name");
    total.erase("status");
    const DiffEntry none = view.WithoutUnit.value_or(DiffEntry{noUnit, {}, 0, 0, 0});
    Json withoutUnit = diffEntryJson(none, false);
    withoutUnit.erase("name");
    Json ramUnits = Json::array();
    for (const DiffEntry* e : view.RamUnits.Shown)
        ramUnits.push_back(diffEntryJson(*e, false));
    Json ramChange = diffEntryJson(view.Ram.Used, false);
    ramChange.erase("name");
    ramChange.erase("status");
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

// Rows of a Markdown table while they fit in room; the count of those that did not.
std::size_t mdRowsWithin(std::string& md, const std::vector<const DiffEntry*>& entries,
                         std::vector<std::string> (*cells)(const DiffEntry&), std::size_t room) {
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

std::string markdownDiff(const ProjectResult& before, const ProjectResult& after,
                         const ProjectDiff& diff, const ReportOptions& options,
                         const DiffView& view) {
    // The closing parts first, so that the tables know the room they leave.
    std::string tail;
    if (hasRam(view)) {
        tail += "\n### RAM\n\n**" + mdCell(ramLine(before, after, view)) + "**\n";
        if (!view.RamUnits.Shown.empty()) {
            tail += "\n" + mdRow(unitDiffHeaders) + "|:---|---:|---:|---:|---:|:---|\n";
            for (const DiffEntry* e : view.RamUnits.Shown)
                tail += mdRow(unitDiffCells(*e));
        }
    }
    tail += "\n";
    for (const std::string& fact : diffFacts(before, after, view))
        tail += mdCell(fact) + "  \n";
    tail += mdBudgets(options.Budgets);
    const std::size_t room = MarkdownLimit - std::min(MarkdownLimit / 2, tail.size() + 600);

    const std::string unitHeader = mdRow(unitDiffHeaders) + "|:---|---:|---:|---:|---:|:---|\n";
    const std::string itemHeader =
        mdRow(itemDiffHeaders) + "|:---|:---|:---|---:|---:|---:|---:|:---|\n";
    std::string md = "**" + mdCell(totalLine(before, after, diff)) + "**\n\n### Units\n\n";
    std::size_t cut = 0;
    md += unitHeader;
    cut += mdRowsWithin(md, view.Units.Shown, unitDiffCells, room);
    if (view.WithoutUnit)
        md += mdRow(unitDiffCells(*view.WithoutUnit));
    md += "\n### Routines/Constants\n\n" + itemHeader;
    cut += mdRowsWithin(md, view.Items.Shown, itemDiffCells, room);

    const std::size_t rest = view.Units.Rest.size() + view.Items.Rest.size();
    if (rest > 0 && cut == 0) {
        md += "\n<details><summary>" + std::to_string(rest) +
              " more changes (beyond --top or --min-change)</summary>\n\n";
        if (!view.Units.Rest.empty()) {
            md += unitHeader;
            cut += mdRowsWithin(md, view.Units.Rest, unitDiffCells, room);
            md += "\n";
        }
        if (!view.Items.Rest.empty()) {
            md += itemHeader;
            cut += mdRowsWithin(md, view.Items.Rest, itemDiffCells, room);
        }
        md += "\n</details>\n";
    } else {
        cut += rest;
    }
    if (cut > 0)
        md += "\n" + std::to_string(cut) +
              " more rows do not fit in a comment; the JSON or HTML report has them all.\n";
    const std::size_t hidden =
        view.Units.HiddenUnchanged + view.Items.HiddenUnchanged + view.RamUnits.HiddenUnchanged;
    if (hidden > 0)
        md += "\n" + std::to_string(hidden) + " unchanged rows not shown.\n";
    return md + tail;
}

} // namespace

std::string FormatWhy(const ProjectResult& run, std::uint32_t node, const ReportOptions& options) {
    const std::vector<std::string> lines = WhyLines(run, node);
    if (options.Format == ReportFormat::Markdown) {
        std::string md = "### " + mdCell(lines.front()) + "\n\n";
        for (std::size_t k = 1; k < lines.size(); ++k)
            md += mdCell(lines[k]) + "  \n";
        return md;
    }
    std::string text = joinLines(lines);
    return encodeText(text, options.Encoding);
}

std::string BudgetStatusName(BudgetStatus status) {
    switch (status) {
    case BudgetStatus::Met:
        return "met";
    case BudgetStatus::Warned:
        return "warned";
    case BudgetStatus::Exceeded:
        return "exceeded";
    }
    return {};
}

std::string BudgetText(const BudgetCheck& check) {
    const bool growth = check.Subject == "growth";
    const bool over = check.Status != BudgetStatus::Met;
    std::string text =
        growth ? "total grew by " + std::to_string(check.Value) +
                     (over ? ", more than " : ", at most ") + std::to_string(check.Limit)
               : check.Subject + " " +
                     (check.ValueText.empty() ? std::to_string(check.Value) : check.ValueText) +
                     (check.Figure.empty() ? "" : " (" + check.Figure + ")") +
                     (over ? " exceeds " : " within ") + std::to_string(check.Limit);
    if (!check.LimitNote.empty())
        text += " (" + check.LimitNote + ")";
    return text + " (" + check.Option + ")";
}

std::optional<double> PercentChange(const DiffEntry& entry) {
    if (!entry.Old || *entry.Old == 0)
        return std::nullopt;
    return 100.0 * static_cast<double>(entry.Change()) / static_cast<double>(*entry.Old);
}

DiffRows SelectDiffRows(const std::vector<DiffEntry>& entries, const DiffFilter& filter) {
    DiffRows rows;
    for (const DiffEntry& e : entries) {
        const std::int64_t change = e.Change();
        const std::uint64_t size =
            change < 0 ? static_cast<std::uint64_t>(-change) : static_cast<std::uint64_t>(change);
        if (change == 0 && filter.HideUnchanged && e.Old && e.New)
            ++rows.HiddenUnchanged;
        else if (size < filter.MinChange || (filter.Top && rows.Shown.size() >= *filter.Top))
            rows.Rest.push_back(&e);
        else
            rows.Shown.push_back(&e);
    }
    return rows;
}

ReportTables BuildTables(const ProjectResult& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection) {
    ReportTables tables;
    tables.Selection = selection;
    if (!run.Analysis.HasRoutines)
        return tables; // the window keeps only the header rows
    tables.Modules = ModuleTable(run.Analysis.Modules);
    SortTable(tables.Modules, moduleOrder, RowLimits::None);
    if (run.Analysis.Items.empty())
        return tables;
    AddItemRows(tables.Items, run.Analysis.Items, selection, RowLimits::None);
    SortTable(tables.Items, itemOrder, RowLimits::None);
    return tables;
}

std::string FormatReport(const ProjectResult& run, const ReportTables& tables,
                         const ReportOptions& options) {
    switch (options.Format) {
    case ReportFormat::Text:
        return textReport(run, tables, options);
    case ReportFormat::Csv:
        return csvReport(run, tables, options);
    case ReportFormat::Json:
        return jsonReport(run, tables, options);
    case ReportFormat::Markdown:
        return markdownReport(run, tables, options);
    case ReportFormat::Html:
        return HtmlReport(run, tables, options.Budgets, options.Calls);
    }
    return {};
}

std::string FormatDiff(const ProjectResult& before, const ProjectResult& after,
                       const ProjectDiff& diff, const ReportOptions& options,
                       const DiffFilter& filter) {
    const DiffView view = viewOf(before, after, diff, filter);
    switch (options.Format) {
    case ReportFormat::Text:
        return textDiff(before, after, diff, options, view);
    case ReportFormat::Csv:
        return csvDiff(after, diff, options, view);
    case ReportFormat::Json:
        return jsonDiff(before, after, diff, options, view);
    case ReportFormat::Markdown:
        return markdownDiff(before, after, diff, options, view);
    case ReportFormat::Html:
        return HtmlDiff(before, after, diff, options.Budgets, view.Units, view.Items,
                        view.WithoutUnit);
    }
    return {};
}
