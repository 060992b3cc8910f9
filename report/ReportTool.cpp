#include "ReportTool.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Os.h"
#include "platform/core/OutputFile.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "project/Project.h"
#include "project/ProjectFiles.h"
#include "project/Totals.h"
#include "views/CallReport.h"
#include "views/Escaping.h"
#include "views/RamReport.h"
#include "views/ReportFormats.h"
#include "views/Summaries.h"
#include "views/TreemapModel.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

enum Exit { Done = 0, OverBudget = 1, BadUsage = 2, Failed = 3 };

struct Options {
    std::string project;
    std::string modulesBy = "name";
    std::string itemsBy = "name";
    std::string unit{AllModules};
    std::string format = "text";
    std::string encoding = "utf-8";
    std::string output;
    std::string baseline;
    std::string memory = "rom";
    std::string maxTotal, warnTotal, maxGrowth, warnGrowth, top, minChange, maxRam, warnRam;
    std::vector<std::string> maxUnit, warnUnit, maxRamUnit, warnRamUnit;
    std::string why, lines, maxDepth;
    bool calls = false;
    bool hideUnchanged = false;
    bool showUnchanged = false;
    bool allowDeviceChange = false;
};

const std::map<std::string, std::uint8_t> moduleOrders = {{"name", 0}, {"size", 1}};
const std::map<std::string, std::uint8_t> itemOrders = {
    {"name", 0}, {"address", 1}, {"size", 2}, {"unit", 3}, {"type", 4}};
const std::map<std::string, MemoryTables> memories = {
    {"rom", MemoryTables::Rom}, {"ram", MemoryTables::Ram}, {"both", MemoryTables::Both}};
const std::map<std::string, ReportFormat> formats = {{"text", ReportFormat::Text},
                                                     {"csv", ReportFormat::Csv},
                                                     {"json", ReportFormat::Json},
                                                     {"markdown", ReportFormat::Markdown},
                                                     {"html", ReportFormat::Html}};

struct UsageError {
    std::string message;
};
struct Failure {
    std::string message;
};

// Names on the command line are UTF-8; a listing's names are our bytes.
void asOurBytes(std::string& name) {
    if (std::optional<std::string> bytes = Utf8ToWindows1252(name))
        name = std::move(*bytes);
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Every number on the command line is decimal: digits only, leading zeros
// allowed, no sign, no octal or hex.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::uint64_t decimalOption(const std::string& option, const std::string& text) {
    if (auto value = decimal(text))
        return *value;
    throw UsageError{option + " needs a decimal whole number, got " + inQuotes(text)};
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Amount amountOption(const std::string& option, const std::string& text, bool sharesToo) {
    if (sharesToo && text.size() > 1 && text.back() == '%') {
        const std::string number = text.substr(0, text.size() - 1);
        const std::size_t dot = number.find('.');
        const std::string whole = number.substr(0, dot);
        const std::string fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
        if (allDigits(whole) && (dot == std::string::npos || allDigits(fraction))) {
            Share share{whole + fraction, fraction.size()};
            // At most 100: below 100 in whole percents, or 100 and no more.
            const std::string_view significant = std::string_view(whole).substr(
                std::min(whole.find_first_not_of('0'), whole.size()));
            const bool atMost100 =
                significant.size() < 3 ||
                (significant == "100" && fraction.find_first_not_of('0') == std::string::npos);
            if (atMost100)
                return {0, std::move(share), text};
        }
    } else if (auto value = decimal(text)) {
        return {*value, std::nullopt, text};
    }
    throw UsageError{option + " needs a decimal whole number" +
                     (sharesToo ? std::string(" or a share of the capacity such as 90%") : "") +
                     ", got " + inQuotes(text)};
}

std::vector<UnitBudget> unitBudgets(const std::string& option,
                                    const std::vector<std::string>& entries) {
    std::vector<UnitBudget> budgets;
    std::set<std::string> names;
    for (const std::string& entry : entries) {
        const std::size_t eq = entry.rfind('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError{option + " needs NAME=BYTES, got " + inQuotes(entry)};
        UnitBudget budget{
            entry.substr(0, eq), entry,
            amountOption(option + " " + entry.substr(0, eq), entry.substr(eq + 1), true)};
        if (!names.insert(budget.Name).second)
            throw UsageError{option + " names the unit " + inQuotes(budget.Name) + " twice"};
        budgets.push_back(std::move(budget));
    }
    return budgets;
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1,
                          diagonal + (AnsiUpperChar(static_cast<unsigned char>(a[i - 1])) ==
                                              AnsiUpperChar(static_cast<unsigned char>(b[j - 1]))
                                          ? 0
                                          : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean "Motor"?" for the names close to name, or nothing.
std::string closestNames(const std::string& name, const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::string>> close;
    const std::size_t reach = std::max<std::size_t>(2, name.size() / 3);
    for (const std::string& candidate : names)
        if (std::size_t d = editDistance(name, candidate); d <= reach && !name.empty())
            close.emplace_back(d, candidate);
    if (close.empty())
        return {};
    std::sort(close.begin(), close.end());
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < close.size() && i < 3; ++i)
        text += (i ? " or " : "") + inQuotes(close[i].second);
    return text + "?";
}

std::string lowerExtension(const std::string& path) {
    std::string ext = ExtractFileExt(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// A listing or log where a project file belongs: refused, naming the project
// file beside it when there is one.
void refuseListingOrLog(const std::string& what, const std::string& path, bool listingAllowed) {
    const std::string ext = lowerExtension(path);
    if (ext != ".log" && (ext != ".lst" || listingAllowed))
        return;
    std::string message = what + " " + inQuotes(path) + " is the compiler's " +
                          (ext == ".lst" ? "listing" : "log") +
                          ", not its project file (which names the device)";
    const std::vector<std::string> beside = ProjectFilesBeside(path);
    if (!beside.empty())
        message += "; the project file beside it is " + inQuotes(beside.front());
    throw UsageError{message};
}

// A report written over one of the files it is made from would destroy it:
// refused before anything is read or written. Files are compared as files,
// so that a link or another spelling of the path is caught too.
void refuseOwnInput(const std::string& output, const std::string& project,
                    const std::string& baseline) {
    if (output.empty() || output == "-")
        return;
    std::vector<RunInput> inputs = RunInputs(project, false);
    if (!baseline.empty())
        for (RunInput& input : RunInputs(baseline, lowerExtension(baseline) == ".lst"))
            inputs.push_back({"baseline's " + input.What, std::move(input.Path)});
    for (const RunInput& input : inputs)
        if (SameFile(output, input.Path))
            throw UsageError{"--output " + inQuotes(output) + " is the " + input.What + " " +
                             inQuotes(input.Path) +
                             ", which the report is made from; it is left untouched"};
}

// A build that lists nothing must not pass a gate.
void requireListed(const ProjectResult& run, const std::string& what) {
    if (const auto reason = NoBuildReason(run))
        throw Failure{what + "listing " + inQuotes(run.ListFileName) + " " + *reason};
}

ProjectResult runChecked(const std::string& what, const std::function<ProjectResult()>& body) {
    try {
        return body();
    } catch (const Exception& error) {
        throw Failure{what + error.Message()};
    }
}

ProjectResult runProject(const std::string& path, RunRam ram, RunCalls calls) {
    refuseListingOrLog("PROJECTFILE", path, false);
    ProjectResult run = runChecked("", [&] { return RunProject(path, ram, calls); });
    if (run.DeviceName.empty() && !path.empty())
        throw UsageError{
            "the project file " + inQuotes(path) +
            " names no device (no \"Name=\" line): is it the compiler's project file?"};
    requireListed(run, "");
    return run;
}

ProjectResult runBaseline(const std::string& path, const ProjectResult& current) {
    refuseListingOrLog("--baseline", path, true);
    const bool listing = lowerExtension(path) == ".lst";
    ProjectResult before = runChecked("baseline: ", [&] {
        // A listing is read with the current project's device and extension.
        return listing ? RunListing(path, current.DeviceName, current.SourceExt, RunRam::Analyze)
                       : RunProject(path, RunRam::Analyze);
    });
    if (before.DeviceName.empty() && !listing)
        throw UsageError{"the baseline's project file " + inQuotes(path) +
                         " names no device (no \"Name=\" line)"};
    requireListed(before, "baseline: ");
    return before;
}

// The budgets checked against the run; a share the log states no capacity
// for is bad usage.
class Budgets {
public:
    explicit Budgets(const ProjectResult& run) : checks_(run) {}

    void Add(const std::string& option, const std::string& given, const Amount& amount,
             const std::string& subject, std::int64_t value, bool warnOnly,
             BudgetMemory memory = BudgetMemory::Rom, const std::string& figure = {}) {
        if (!checks_.Add(option + " " + given, amount, subject, value, warnOnly, memory, figure))
            throw UsageError{option + " " + given +
                             (memory == BudgetMemory::Rom
                                  ? " needs the capacity, and the log states no free ROM"
                                  : " needs the RAM's size, and the log states no free RAM")};
    }

    std::vector<BudgetCheck>& Checks() { return checks_.Checks(); }

private:
    BudgetChecks checks_;
};

// "-" and our own standard output go through out, so that they keep its order.
bool writeReport(const std::string& path, const std::string& report, std::ostream& out) {
    int descriptor = -1;
    if (path.empty() || path == "-" ||
        (OutputTargetOf(path, descriptor) == OutputTarget::Descriptor && descriptor == 1)) {
        out << report << std::flush;
        return static_cast<bool>(out);
    }
    return WriteOutputFile(path, WithNativeLineEnds(report));
}

} // namespace

int RunReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    CLI::App app{"Reports the ROM each unit, routine and constant of a project takes, from the "
                 "compiler's listing and log.",
                 "zelmora-report"};
    app.set_version_flag("--version", "zelmora-report 5.2");
    app.add_option("PROJECTFILE", o.project, "The compiler's project file")->required();
    CLI::Option* modulesBy =
        app.add_option("--modules-by", o.modulesBy, "Order of the units: name or size")
            ->check(CLI::IsMember({"name", "size"}));
    CLI::Option* itemsBy =
        app.add_option("--items-by", o.itemsBy,
                       "Order of routines and constants: name, address, size, unit or type")
            ->check(CLI::IsMember({"name", "address", "size", "unit", "type"}));
    CLI::Option* unit = app.add_option(
        "--unit", o.unit, "Report the routines and constants of this unit (default All__)");
    app.add_option("--format", o.format, "text, csv, json, markdown or html")
        ->check(CLI::IsMember({"text", "csv", "json", "markdown", "html"}));
    CLI::Option* encoding =
        app.add_option("--encoding", o.encoding,
                       "Text format only: utf-8 (default) or cp1252, the window's bytes")
            ->check(CLI::IsMember({"utf-8", "cp1252"}));
    CLI::Option* output =
        app.add_option("--output", o.output,
                       "Write the report to FILE (\"-\": standard output); a regular file is "
                       "replaced atomically, a FIFO, device or pipe written in place");
    CLI::Option* baseline = app.add_option(
        "--baseline", o.baseline, "Compare with an earlier build: its project file or its listing");
    app.add_option("--max-total", o.maxTotal,
                   "Fail when the ROM used (the compiler's figure when the log states it, else "
                   "the listing's total) exceeds N, or P% of the device's capacity");
    app.add_option("--warn-total", o.warnTotal, "Warn when the ROM used exceeds N or P%");
    app.add_option("--max-unit", o.maxUnit,
                   "Fail when unit NAME exceeds N or P% (NAME=N, repeatable; \"(no unit)\" "
                   "for the items without one)");
    app.add_option("--warn-unit", o.warnUnit, "Warn when unit NAME exceeds N or P% (NAME=N)");
    CLI::Option* memory =
        app.add_option("--memory", o.memory,
                       "Text, CSV and Markdown: the ROM tables (rom, the default), the RAM tables "
                       "(ram: units, then variables) instead, or both; JSON always has both")
            ->check(CLI::IsMember({"rom", "ram", "both"}));
    app.add_option("--max-ram", o.maxRam,
                   "Fail when the RAM the Variables section takes, counted as the compiler "
                   "counts it, exceeds N bytes, or P% of the RAM the log states (used + free)");
    app.add_option("--warn-ram", o.warnRam, "Warn when the RAM exceeds N or P%");
    app.add_option("--max-ram-unit", o.maxRamUnit,
                   "Fail when unit NAME's RAM exceeds N or P% (NAME=N, repeatable; also "
                   "\"(shared)\", \"(no unit)\")");
    app.add_option("--warn-ram-unit", o.warnRamUnit,
                   "Warn when unit NAME's RAM exceeds N or P% (NAME=N)");
    CLI::Option* maxGrowth = app.add_option("--max-growth", o.maxGrowth,
                                            "Fail when the listing's total grew by more than N");
    CLI::Option* warnGrowth =
        app.add_option("--warn-growth", o.warnGrowth, "Warn when the total grew by more than N");
    CLI::Option* hide = app.add_flag("--hide-unchanged", o.hideUnchanged,
                                     "Leave out unchanged rows (the Markdown default)");
    CLI::Option* show =
        app.add_flag("--show-unchanged", o.showUnchanged, "Show unchanged rows in Markdown too");
    CLI::Option* top = app.add_option("--top", o.top,
                                      "Show the N largest changes per table (Markdown: the "
                                      "rest in a collapsed block)");
    CLI::Option* minChange = app.add_option("--min-change", o.minChange,
                                            "Show only changes of at least N (Markdown: the "
                                            "rest in a collapsed block)");
    CLI::Option* calls = app.add_flag(
        "--calls", o.calls,
        "Who calls whom: each entry point's deepest call chain and the worst case against the "
        "device's hardware return stack (text, Markdown); in JSON also each routine's callers, "
        "callees and retained size (what removing it saves)");
    CLI::Option* why = app.add_option(
        "--why", o.why,
        "Print only routine NAME (text or Markdown): its chains up to every entry point, its "
        "callers and callees, its own and retained size");
    CLI::Option* lines =
        app.add_option("--lines", o.lines,
                       "Add the N biggest source lines (default 20) with the code they take, "
                       "and the code no source line takes")
            ->expected(0, 1);
    CLI::Option* maxDepth = app.add_option(
        "--max-depth", o.maxDepth,
        "Fail when the worst-case call depth (main's, one level for an interrupt, the deepest "
        "interrupt's) exceeds N levels, or with hw the device's hardware return stack");
    CLI::Option* allow =
        app.add_flag("--allow-device-change", o.allowDeviceChange,
                     "Compare with a baseline of another device or size unit all the same");
    for (const auto& [name, type] : std::initializer_list<std::pair<const char*, const char*>>{
             {"--unit", "NAME"},
             {"--output", "FILE"},
             {"--baseline", "FILE"},
             {"--max-total", "N|P%"},
             {"--warn-total", "N|P%"},
             {"--max-unit", "NAME=N|P%"},
             {"--warn-unit", "NAME=N|P%"},
             {"--max-ram", "N|P%"},
             {"--warn-ram", "N|P%"},
             {"--max-ram-unit", "NAME=N|P%"},
             {"--warn-ram-unit", "NAME=N|P%"},
             {"--max-growth", "N"},
             {"--warn-growth", "N"},
             {"--top", "N"},
             {"--min-change", "N"},
             {"--why", "NAME"},
             {"--lines", "[N]"},
             {"--max-depth", "N|hw"}})
        app.get_option(name)->type_name(type);
    app.footer("Every number is decimal. Sizes are in the unit the report names; the log's own "
               "figures stand beside them.\nExit status: 0 done (budgets met or warned), 1 a "
               "budget exceeded, 2 bad usage (also a listing or log given as the project file, "
               "an unknown unit, a baseline of another device, a RAM share without the log's RAM "
               "figure, an --output that is one of the inputs), 3 the analysis failed or the "
               "report could not be written (also an empty listing, a RAM budget on a listing "
               "without a valid Variables section, a budget on a listing a NUL byte cuts "
               "short).\nRAM: the text and Markdown reports state "
               "it in one line (from the log unless RAM is analysed); a comparison always "
               "compares RAM, used and per unit.");

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return Done;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        return Done;
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        for (char& c : message)
            if (c == '\n')
                c = ' ';
        err << "zelmora-report: " << TerminalMessage(message) << " (see --help)\n";
        return BadUsage;
    }

    try {
        // An empty name given on purpose (an unset variable in a script) must
        // not quietly mean standard output or no comparison.
        if (output->count() > 0 && o.output.empty())
            throw UsageError{"--output needs a file name"};
        if (baseline->count() > 0 && o.baseline.empty())
            throw UsageError{"--baseline needs a file name"};
        asOurBytes(o.unit);
        for (auto* names : {&o.maxUnit, &o.warnUnit, &o.maxRamUnit, &o.warnRamUnit})
            for (std::string& entry : *names)
                asOurBytes(entry);
        const bool diffMode = !o.baseline.empty();
        refuseOwnInput(o.output, o.project, o.baseline);
        // An option the mode would ignore is refused, so that no one relies on it.
        for (const CLI::Option* option : {maxGrowth, warnGrowth, hide, show, top, minChange, allow})
            if (!diffMode && option->count() > 0)
                throw UsageError{option->get_name() + " needs --baseline"};
        for (const CLI::Option* option : {unit, itemsBy, modulesBy, memory, calls, why, lines})
            if (diffMode && option->count() > 0)
                throw UsageError{option->get_name() +
                                 " does not apply to a comparison (--baseline)"};
        if (encoding->count() > 0 && o.format != "text")
            throw UsageError{"--encoding applies to the text format only"};
        if (memory->count() > 0 && o.format != "text" && o.format != "markdown" &&
            o.format != "csv")
            throw UsageError{"--memory applies to the text, CSV and Markdown formats (JSON and "
                             "HTML have both)"};
        // The ROM tables' options would be ignored without them.
        for (const CLI::Option* option : {unit, itemsBy, modulesBy})
            if (o.memory == "ram" && option->count() > 0)
                throw UsageError{
                    option->get_name() +
                    " orders or selects the ROM tables, which --memory ram leaves out"};
        for (const CLI::Option* option : {calls, lines})
            if (option->count() > 0 && o.format == "csv")
                throw UsageError{option->get_name() +
                                 " applies to the text, Markdown, JSON and HTML formats"};
        if (why->count() > 0 && o.format != "text" && o.format != "markdown")
            throw UsageError{"--why prints text or Markdown"};
        if (why->count() > 0 && (calls->count() > 0 || lines->count() > 0))
            throw UsageError{"--why prints one routine on its own, without " +
                             std::string(calls->count() ? "--calls" : "--lines")};
        std::optional<std::size_t> sourceLines;
        if (lines->count() > 0)
            sourceLines = o.lines.empty() ? 20 : decimalOption("--lines", o.lines);
        std::optional<std::uint64_t> depthLimit; // nothing: the hardware stack's
        if (maxDepth->count() > 0 && o.maxDepth != "hw")
            depthLimit = decimalOption("--max-depth", o.maxDepth);
        if (o.hideUnchanged && o.showUnchanged)
            throw UsageError{"--hide-unchanged and --show-unchanged contradict each other"};

        const std::optional<Amount> maxTotal =
            app.count("--max-total") ? std::optional(amountOption("--max-total", o.maxTotal, true))
                                     : std::nullopt;
        const std::optional<Amount> warnTotal =
            app.count("--warn-total")
                ? std::optional(amountOption("--warn-total", o.warnTotal, true))
                : std::nullopt;
        const auto maxUnits = unitBudgets("--max-unit", o.maxUnit);
        const auto warnUnits = unitBudgets("--warn-unit", o.warnUnit);
        const std::optional<Amount> maxRam =
            app.count("--max-ram") ? std::optional(amountOption("--max-ram", o.maxRam, true))
                                   : std::nullopt;
        const std::optional<Amount> warnRam =
            app.count("--warn-ram") ? std::optional(amountOption("--warn-ram", o.warnRam, true))
                                    : std::nullopt;
        const auto maxRamUnits = unitBudgets("--max-ram-unit", o.maxRamUnit);
        const auto warnRamUnits = unitBudgets("--warn-ram-unit", o.warnRamUnit);
        const bool ramBudgets = maxRam || warnRam || !maxRamUnits.empty() || !warnRamUnits.empty();
        // Growth budgets: option, the value as given, and whether it only warns.
        std::vector<std::tuple<std::string, std::string, bool>> growth;
        if (maxGrowth->count())
            growth.emplace_back("--max-growth", o.maxGrowth, false);
        if (warnGrowth->count())
            growth.emplace_back("--warn-growth", o.warnGrowth, true);
        for (const auto& [option, given, warnOnly] : growth)
            decimalOption(option, given);
        DiffFilter filter;
        filter.HideUnchanged = o.hideUnchanged || (o.format == "markdown" && !o.showUnchanged);
        if (top->count())
            filter.Top = decimalOption("--top", o.top);
        if (minChange->count())
            filter.MinChange = decimalOption("--min-change", o.minChange);

        ReportOptions report;
        report.Format = formats.at(o.format);
        report.Encoding = o.encoding == "cp1252" ? TextEncoding::Windows1252 : TextEncoding::Utf8;
        report.Memory = memories.at(o.memory);

        // RAM costs a pass over the listing: only for output or budgets that
        // need more than the log's one figure.
        const bool needRam = diffMode || report.Format == ReportFormat::Json ||
                             report.Format == ReportFormat::Html ||
                             report.Memory != MemoryTables::Rom || ramBudgets;
        // The call graph costs a pass over the code: only for what shows it.
        const bool needCalls =
            calls->count() > 0 || why->count() > 0 || lines->count() > 0 || maxDepth->count() > 0;
        // Large pages for all that is built: the large tables have pages of
        // their own (see LargeVector.h), so the heap's rounding costs little.
        constexpr std::size_t largePageRoom = std::size_t{512} << 20;
        os::PreferLargePages(largePageRoom);
        const ProjectResult run = runProject(o.project, needRam ? RunRam::Analyze : RunRam::Skip,
                                             needCalls ? RunCalls::Analyze : RunCalls::Skip);
        if (needCalls && !run.Calls)
            throw Failure{"listing " + inQuotes(run.ListFileName) + ": " + run.CallsError};
        const RomTotals totals = TotalsOf(run);

        // Units by name as the budgets and --unit may name them.
        std::map<std::string, std::uint64_t> unitSizes;
        std::vector<std::string> unitNames;
        for (const ModuleItem& m : run.Analysis.Modules) {
            unitSizes[m.Name] = m.Size;
            unitNames.push_back(m.Name);
        }
        unitSizes[std::string(NoUnit)] = totals.WithoutUnit;
        unitNames.emplace_back(NoUnit);

        std::optional<ProjectResult> before;
        std::optional<ProjectDiff> diff;
        if (diffMode) {
            before = runBaseline(o.baseline, run);
            if (auto reason = IncomparableReason(*before, run); reason && !o.allowDeviceChange)
                throw UsageError{"the builds cannot be compared: " + *reason +
                                 " (--allow-device-change compares them all the same)"};
            diff = DiffProjects(*before, run);
        } else if (o.unit != AllModules &&
                   std::none_of(run.Analysis.Modules.begin(), run.Analysis.Modules.end(),
                                [&](const ModuleItem& m) { return m.Name == o.unit; })) {
            throw UsageError{"the project has no unit named " + inQuotes(o.unit) +
                             closestNames(o.unit, unitNames)};
        }

        // A NUL byte ends what is read of a listing, as the window reads it, so
        // the rest counts nowhere: said, and no budget passes or warns on it.
        const bool anyBudget = maxTotal || warnTotal || !maxUnits.empty() || !warnUnits.empty() ||
                               ramBudgets || !growth.empty();
        for (const ProjectResult* cut :
             {&run, before ? static_cast<const ProjectResult*>(&*before) : nullptr}) {
            if (!cut || !cut->NulLine)
                continue;
            const std::string what = std::string(cut == &run ? "" : "the baseline's ") +
                                     "listing " + inQuotes(cut->ListFileName) +
                                     " is cut short by a NUL byte on line " +
                                     std::to_string(cut->NulLine);
            if (anyBudget)
                throw Failure{what + "; no budget is checked on what is left of it"};
            err << "zelmora-report: warning: " << TerminalMessage(what)
                << "; what follows it is not counted\n";
        }

        Budgets budgets(run);
        // The ROM used the fill line prints: the compiler's figure when the log
        // states it, else what the listing lists.
        const auto total = static_cast<std::int64_t>(totals.CompilerShown.value_or(totals.Listing));
        const std::string totalFigure =
            totals.CompilerShown ? "ROM used as the compiler states it" : "the listing's total";
        if (maxTotal)
            budgets.Add("--max-total", o.maxTotal, *maxTotal, "total", total, false,
                        BudgetMemory::Rom, totalFigure);
        if (warnTotal)
            budgets.Add("--warn-total", o.warnTotal, *warnTotal, "total", total, true,
                        BudgetMemory::Rom, totalFigure);
        for (const auto& [list, option, warnOnly] : {std::tuple{&maxUnits, "--max-unit", false},
                                                     std::tuple{&warnUnits, "--warn-unit", true}})
            for (const UnitBudget& b : *list) {
                auto found = unitSizes.find(b.Name);
                if (found == unitSizes.end())
                    throw UsageError{std::string(option) + " names no unit of the project: " +
                                     inQuotes(b.Name) + closestNames(b.Name, unitNames)};
                budgets.Add(option, b.Given, b.Limit, "unit " + inQuotes(b.Name),
                            static_cast<std::int64_t>(found->second), warnOnly);
            }
        if (ramBudgets) {
            // A RAM budget without the variables to count must not pass a gate.
            if (!run.RamError.empty())
                throw Failure{"listing " + inQuotes(run.ListFileName) + ": " + run.RamError};
            if (!run.Ram.HasSection)
                throw Failure{"listing " + inQuotes(run.ListFileName) +
                              " has no variables section (" + std::string(VariablesHeader) +
                              "), which a RAM budget needs"};
            const auto used = static_cast<std::int64_t>(run.Ram.Used);
            if (maxRam)
                budgets.Add("--max-ram", o.maxRam, *maxRam, "RAM", used, false, BudgetMemory::Ram);
            if (warnRam)
                budgets.Add("--warn-ram", o.warnRam, *warnRam, "RAM", used, true,
                            BudgetMemory::Ram);
            // A unit of the project, or a pseudo-unit, that holds no RAM is met at 0.
            std::vector<std::string> ramUnitNames = unitNames;
            for (std::string_view pseudo : {SharedUnit, ReservedUnit})
                ramUnitNames.emplace_back(pseudo);
            for (const RamUnit& u : run.Ram.Units)
                if (std::find(ramUnitNames.begin(), ramUnitNames.end(), u.Name) ==
                    ramUnitNames.end())
                    ramUnitNames.push_back(u.Name);
            for (const auto& [list, option, warnOnly] :
                 {std::tuple{&maxRamUnits, "--max-ram-unit", false},
                  std::tuple{&warnRamUnits, "--warn-ram-unit", true}})
                for (const UnitBudget& b : *list) {
                    auto found = std::find_if(run.Ram.Units.begin(), run.Ram.Units.end(),
                                              [&](const RamUnit& u) { return u.Name == b.Name; });
                    if (found == run.Ram.Units.end() &&
                        std::find(ramUnitNames.begin(), ramUnitNames.end(), b.Name) ==
                            ramUnitNames.end())
                        throw UsageError{std::string(option) + " names no unit of the project: " +
                                         inQuotes(b.Name) + closestNames(b.Name, ramUnitNames)};
                    const std::uint64_t size = found == run.Ram.Units.end() ? 0 : found->Size;
                    budgets.Add(option, b.Given, b.Limit, "RAM of unit " + inQuotes(b.Name),
                                static_cast<std::int64_t>(size), warnOnly, BudgetMemory::Ram);
                }
        }
        for (const auto& [option, given, warnOnly] : growth)
            budgets.Add(option, given, {decimalOption(option, given), {}, given}, "growth",
                        diff->TotalChange(), warnOnly);
        if (maxDepth->count() > 0) {
            const CallAnalysis& graph = *run.Calls;
            if (!depthLimit && !graph.HardwareStack)
                throw UsageError{"--max-depth hw: the device " + inQuotes(run.DeviceName) +
                                 " keeps its return addresses on a software stack; give a "
                                 "number of levels"};
            const std::uint64_t limit = depthLimit.value_or(graph.HardwareStack.value_or(0));
            const CallDepth worst = graph.WorstCase();
            budgets.Add("--max-depth", o.maxDepth, {limit, {}, o.maxDepth}, "call depth",
                        worst.Levels, false);
            BudgetCheck& check = budgets.Checks().back();
            if (worst.Unbounded || worst.Unknown || worst.AtLeast)
                check.ValueText = DepthText(worst);
            if (!depthLimit)
                check.LimitNote = "the hardware stack of " + std::to_string(limit) + " levels";
            if (DepthExceeds(
                    graph, static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, UINT32_MAX))))
                check.Status = BudgetStatus::Exceeded;
        }
        report.Budgets = std::move(budgets.Checks());

        report.Calls = calls->count() > 0;
        report.SourceLines = sourceLines;
        std::string text;
        if (why->count() > 0) {
            const auto node = FindCallNode(run, o.why);
            if (!node) {
                std::vector<std::string> names;
                for (std::uint32_t n = 0; n < run.Calls->Nodes.size(); ++n)
                    names.push_back(CallName(run, n));
                throw UsageError{"--why: the project has no routine named " + inQuotes(o.why) +
                                 closestNames(o.why, names)};
            }
            text = FormatWhy(run, *node, report);
        } else if (diff) {
            text = FormatDiff(*before, run, *diff, report, filter);
        } else {
            const ReportTables tables =
                BuildTables(run, moduleOrders.at(o.modulesBy), itemOrders.at(o.itemsBy), o.unit);
            text = FormatReport(run, tables, report);
        }
        if (!writeReport(o.output, text, out))
            throw Failure{"Unable to write to " + o.output};
        // Without the log's figures the fill is unknown: say so, never silently.
        if (run.Log != LogState::Stated)
            err << "zelmora-report: warning: " << Windows1252ToUtf8(FillText(run)) << "\n";

        bool exceeded = false;
        for (const BudgetCheck& check : report.Budgets) {
            if (check.Status == BudgetStatus::Met)
                continue;
            exceeded = exceeded || check.Status == BudgetStatus::Exceeded;
            err << "zelmora-report: budget "
                << (check.Status == BudgetStatus::Exceeded ? "exceeded" : "warning") << ": "
                << TerminalMessage(BudgetText(check)) << "\n";
        }
        return exceeded ? OverBudget : Done;
    } catch (const UsageError& error) {
        err << "zelmora-report: " << TerminalMessage(error.message) << "\n";
        return BadUsage;
    } catch (const Failure& error) {
        err << "zelmora-report: " << TerminalMessage(error.message) << "\n";
        return Failed;
    } catch (const std::exception& error) {
        err << "zelmora-report: " << TerminalMessage(error.what()) << "\n";
        return Failed;
    }
}

int ReportToolMain(const std::vector<std::string>& args) {
    // The report goes out as it is written: no copy of a large one.
    StandardOutputBuffer output;
    std::ostream out(&output);
    std::ostringstream err;
    int status = RunReportTool(args, out, err);
    if (!output.Finish()) {
        err << "zelmora-report: Unable to write to standard output\n";
        status = Failed;
    }
    WriteToStandardError(err.str());
    return status;
}
