/*
 * Turns the command line into one ReportRequest, or prints the help, the version or a parse error
 * and returns an exit code. ReadRequest lets CLI11 fill a CommandLine, mostly with raw strings,
 * and then records which options were given. checkedRequest relies on that record to tell a
 * default from a typed value; it refuses options that conflict or would be ignored, parses numbers
 * and budgets, and works out which costly analyses the run needs. What it refuses is thrown as
 * UsageError, which ReadRequest passes on to its caller.
 */
#include "ReportRequest.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/FileSystem.h"
#include "platform/core/SysUtils.h"
#include "views/Escaping.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <set>

namespace {

// The options as the command line gives them.
struct CommandLine {
    std::string project;
    // These initial values are the defaults: CLI11 writes a member only when its option is given.
    std::string modulesBy = "name";
    std::string itemsBy = "name";
    std::string unit{AllModules};
    std::string format = "text";
    std::string encoding = "utf-8";
    std::string output;
    std::string baseline;
    std::string memory = "rom";
    // Numbers stay as typed, so that decimal and amountOption decide what counts as a number, not
    // CLI11's own conversion, and so that messages can quote the text.
    std::string maxTotal, warnTotal, maxGrowth, warnGrowth, top, minChange, maxRam, warnRam;
    // One element for each NAME=N, taken apart later by addUnitBudgets.
    std::vector<std::string> maxUnit, warnUnit, maxRamUnit, warnRamUnit;
    std::string why, lines, maxDepth;
    bool calls = false;
    bool hideUnchanged = false;
    bool showUnchanged = false;
    bool allowDeviceChange = false;
    // Filled by ReadRequest after parsing. An option typed with its default value, such as
    // --memory rom, is in here as well, which comparing the value with the default would miss.
    std::set<std::string> given; // the options given, by name

    bool Given(const std::string& option) const { return given.count(option) > 0; }
};

// checkedRequest looks words up in these four tables with at, which throws for an unknown one. A
// word added to an IsMember list in describeOptions therefore needs an entry here too.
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

// A limit's two options: --max-NAME fails, --warn-NAME warns.
template <typename Value>
void addLimit(CLI::App& app, const std::string& name, Value& fail, Value& warn,
              const std::string& failHelp, const std::string& warnHelp) {
    // Value is a string for a limit given once and a vector of strings for one that may be
    // repeated with different units.
    app.add_option("--max-" + name, fail, failHelp);
    app.add_option("--warn-" + name, warn, warnHelp);
}

// Every option, its help and what it accepts, bound to o.
void describeOptions(CLI::App& app, CommandLine& o) {
    app.set_version_flag("--version", "zelmora-report 5.2");
    // CLI11 keeps references to the members of o and writes them while parsing, so o must outlive
    // app.
    app.add_option("PROJECTFILE", o.project, "The compiler's project file")->required();
    app.add_option("--modules-by", o.modulesBy, "Order of the units: name or size")
        ->check(CLI::IsMember({"name", "size"}));
    app.add_option("--items-by", o.itemsBy,
                   "Order of routines and constants: name, address, size, unit or type")
        ->check(CLI::IsMember({"name", "address", "size", "unit", "type"}));
    app.add_option("--unit", o.unit,
                   "Report the routines and constants of this unit (default All__)");
    app.add_option("--format", o.format, "text, csv, json, markdown or html")
        ->check(CLI::IsMember({"text", "csv", "json", "markdown", "html"}));
    app.add_option("--encoding", o.encoding,
                   "Text format only: utf-8 (default) or cp1252, the window's bytes")
        ->check(CLI::IsMember({"utf-8", "cp1252"}));
    app.add_option("--output", o.output,
                   "Write the report to FILE (\"-\": standard output); a regular file is "
                   "replaced atomically, a FIFO, device or pipe written in place");
    app.add_option("--baseline", o.baseline,
                   "Compare with an earlier build: its project file or its listing");
    addLimit(app, "total", o.maxTotal, o.warnTotal,
             "Fail when the ROM used (the compiler's figure when the log states it, else "
             "the listing's total) exceeds N, or P% of the device's capacity",
             "Warn when the ROM used exceeds N or P%");
    addLimit(app, "unit", o.maxUnit, o.warnUnit,
             "Fail when unit NAME exceeds N or P% (NAME=N, repeatable; \"(no unit)\" "
             "for the items without one)",
             "Warn when unit NAME exceeds N or P% (NAME=N)");
    app.add_option("--memory", o.memory,
                   "Text, CSV and Markdown: the ROM tables (rom, the default), the RAM tables "
                   "(ram: units, then variables) instead, or both; JSON always has both")
        ->check(CLI::IsMember({"rom", "ram", "both"}));
    addLimit(app, "ram", o.maxRam, o.warnRam,
             "Fail when the RAM the Variables section takes, counted as the compiler "
             "counts it, exceeds N bytes, or P% of the RAM the log states (used + free)",
             "Warn when the RAM exceeds N or P%");
    addLimit(app, "ram-unit", o.maxRamUnit, o.warnRamUnit,
             "Fail when unit NAME's RAM exceeds N or P% (NAME=N, repeatable; also "
             "\"(shared)\", \"(no unit)\")",
             "Warn when unit NAME's RAM exceeds N or P% (NAME=N)");
    addLimit(app, "growth", o.maxGrowth, o.warnGrowth,
             "Fail when the listing's total grew by more than N",
             "Warn when the total grew by more than N");
    app.add_flag("--hide-unchanged", o.hideUnchanged,
                 "Leave out unchanged rows (the Markdown default)");
    app.add_flag("--show-unchanged", o.showUnchanged, "Show unchanged rows in Markdown too");
    app.add_option("--top", o.top,
                   "Show the N largest changes per table (Markdown: the "
                   "rest in a collapsed block)");
    app.add_option("--min-change", o.minChange,
                   "Show only changes of at least N (Markdown: the "
                   "rest in a collapsed block)");
    app.add_flag(
        "--calls", o.calls,
        "Who calls whom: each entry point's deepest call chain and the worst case against the "
        "device's hardware return stack (text, Markdown); in JSON also each routine's callers, "
        "callees and retained size (what removing it saves)");
    app.add_option(
        "--why", o.why,
        "Print only routine NAME (text or Markdown): its chains up to every entry point, its "
        "callers and callees, its own and retained size");
    // The number is optional: a bare --lines leaves o.lines empty, and checkedRequest then takes
    // 20.
    app.add_option("--lines", o.lines,
                   "Add the N biggest source lines (default 20) with the code they take, "
                   "and the code no source line takes")
        ->expected(0, 1);
    app.add_option(
        "--max-depth", o.maxDepth,
        "Fail when the worst-case call depth (main's, one level for an interrupt, the deepest "
        "interrupt's) exceeds N levels, or with hw the device's hardware return stack");
    app.add_flag("--allow-device-change", o.allowDeviceChange,
                 "Compare with a baseline of another device or size unit all the same");
    // Sets the placeholder the help shows after each option. get_option throws for a name that was
    // not added above, so an option renamed there has to be renamed here too.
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
}

// Names on the command line are UTF-8; a listing's names are our bytes.
void asOurBytes(std::string& name) {
    // A name for which the conversion returns nothing is kept as typed.
    if (std::optional<std::string> bytes = Utf8ToWindows1252(name))
        name = std::move(*bytes);
}

// Every number on the command line is decimal: digits only, leading zeros
// allowed, no sign, no octal or hex.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Leading zeros go first so that they don't count towards the length: "007" becomes "7". For
    // "000" nothing but zeros is found, the min removes the whole text, and the loop below leaves
    // the value at 0.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    // Eighteen digits at most, so the value also fits a signed 64-bit integer and the loop cannot
    // overflow.
    if (text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::uint64_t decimalOption(const std::string& option, const std::string& text) {
    // Tests the optional and not the number, so 0 is accepted.
    if (auto value = decimal(text))
        return *value;
    throw UsageError{option + " needs a decimal whole number, got " + InQuotes(text)};
}

bool allDigits(std::string_view text) {
    // Unlike decimal it sets no limit on the length, and it refuses an empty text, so that ".5%"
    // and "90.%" are no shares.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Amount amountOption(const std::string& option, const std::string& text, bool sharesToo) {
    // A lone "%" is too short for a share and falls through to decimal, which refuses it. Where
    // shares are not allowed, "90%" ends the same way.
    if (sharesToo && text.size() > 1 && text.back() == '%') {
        const std::string number = text.substr(0, text.size() - 1);
        const std::size_t dot = number.find('.');
        // Without a dot, find returns npos and substr takes the whole number.
        const std::string whole = number.substr(0, dot);
        const std::string fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
        if (allDigits(whole) && (dot == std::string::npos || allDigits(fraction))) {
            // The share is kept as digits and a count of decimals, not as a floating-point number,
            // so nothing is rounded: "12.5%" becomes "125" with 1 decimal.
            Share share{whole + fraction, fraction.size()};
            // At most 100: below 100 in whole percents, or 100 and no more.
            const std::string_view significant = std::string_view(whole).substr(
                std::min(whole.find_first_not_of('0'), whole.size()));
            // Compares text, so a number of any length is judged without overflow. "099.9" has the
            // significant part "99" and passes by its length; "100.00" passes because its fraction
            // is all zeros; "100.5" and "101" fail. A refused share goes on to the error at the
            // end of the function.
            const bool atMost100 =
                significant.size() < 3 ||
                (significant == "100" && fraction.find_first_not_of('0') == std::string::npos);
            if (atMost100)
                return {0, std::move(share), text};
        }
    } else if (auto value = decimal(text)) {
        // A plain number carries no share, and the typed text goes along in both cases.
        return {*value, std::nullopt, text};
    }
    throw UsageError{option + " needs a decimal whole number" +
                     (sharesToo ? std::string(" or a share of the capacity such as 90%") : "") +
                     ", got " + InQuotes(text)};
}

// A size or share budget, if option was given.
void addBudget(std::vector<GivenBudget>& budgets, const CommandLine& o, const std::string& option,
               const std::string& given, bool warnOnly) {
    // Tests whether the option was given, not whether its text is empty, so an empty value reaches
    // amountOption and is refused there instead of dropping the budget in silence.
    if (o.Given(option))
        budgets.push_back({option, given, {}, amountOption(option, given, true), warnOnly});
}

// NAME=N or NAME=P%, each unit named once.
void addUnitBudgets(std::vector<GivenBudget>& budgets, const std::string& option,
                    const std::vector<std::string>& entries, bool warnOnly) {
    // Lives for one call, so a unit may have both a --max-unit and a --warn-unit limit but not two
    // of the same option.
    std::set<std::string> names;
    for (const std::string& entry : entries) {
        // The last "=" separates, so a name may contain one itself: "a=b=100" limits unit "a=b" to
        // 100.
        const std::size_t eq = entry.rfind('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError{option + " needs NAME=BYTES, got " + InQuotes(entry)};
        const std::string name = entry.substr(0, eq);
        // The whole entry is kept as the given text, while the unit's name is added to the option
        // only for the error message, which then tells which of several entries has the bad
        // number.
        GivenBudget budget{option, entry, name,
                           amountOption(option + " " + name, entry.substr(eq + 1), true), warnOnly};
        // The insert does the test and the recording in one step. Two limits for one unit are
        // refused even when they are equal.
        if (!names.insert(name).second)
            throw UsageError{option + " names the unit " + InQuotes(name) + " twice"};
        budgets.push_back(std::move(budget));
    }
}

// A report written over one of the files it is made from would destroy it:
// refused before anything is read or written. Files are compared as files,
// so that a link or another spelling of the path is caught too.
void refuseOwnInput(const std::string& output, const std::string& project,
                    const std::string& baseline) {
    // Standard output overwrites no file, so there is nothing to compare.
    if (output.empty() || output == "-")
        return;
    // The inputs are the files RunInputs names for the project, and for a baseline also those of
    // the earlier build. The baseline may be a listing instead of a project file, which its
    // extension decides.
    std::vector<RunInput> inputs = RunInputs(project, false);
    if (!baseline.empty())
        for (RunInput& input : RunInputs(baseline, LowerExtension(baseline) == ".lst"))
            inputs.push_back({"baseline's " + input.What, std::move(input.Path)});
    for (const RunInput& input : inputs)
        if (SameFile(output, input.Path))
            throw UsageError{"--output " + InQuotes(output) + " is the " + input.What + " " +
                             InQuotes(input.Path) +
                             ", which the report is made from; it is left untouched"};
}

// Options that would be ignored, or that contradict each other, are refused,
// so that no one relies on them.
void refuseIgnoredOptions(const CommandLine& o, bool diffMode) {
    // These options act on a comparison only. The test asks for the option and not its value, so
    // even --top 0 is refused without a baseline.
    for (const char* option :
         {"--max-growth", "--warn-growth", "--hide-unchanged", "--show-unchanged", "--top",
          "--min-change", "--allow-device-change"})
        if (!diffMode && o.Given(option))
            throw UsageError{std::string(option) + " needs --baseline"};
    // The reverse set, which shapes the report of a single build. The size, RAM and depth budgets
    // are not in it and stay allowed with a baseline.
    for (const char* option :
         {"--unit", "--items-by", "--modules-by", "--memory", "--calls", "--why", "--lines"})
        if (diffMode && o.Given(option))
            throw UsageError{std::string(option) + " does not apply to a comparison (--baseline)"};
    if (o.Given("--encoding") && o.format != "text")
        throw UsageError{"--encoding applies to the text format only"};
    // The default value rom doesn't trip this, because only a typed option counts as given.
    if (o.Given("--memory") && o.format != "text" && o.format != "markdown" && o.format != "csv")
        throw UsageError{"--memory applies to the text, CSV and Markdown formats (JSON and "
                         "HTML have both)"};
    // The ROM tables' options would be ignored without them.
    for (const char* option : {"--unit", "--items-by", "--modules-by"})
        if (o.memory == "ram" && o.Given(option))
            throw UsageError{std::string(option) +
                             " orders or selects the ROM tables, which --memory ram leaves out"};
    // CSV alone is excluded here; --max-depth is not in this list, so a depth budget works with
    // CSV as well.
    for (const char* option : {"--calls", "--lines"})
        if (o.Given(option) && o.format == "csv")
            throw UsageError{std::string(option) +
                             " applies to the text, Markdown, JSON and HTML formats"};
    if (o.Given("--why") && o.format != "text" && o.format != "markdown")
        throw UsageError{"--why prints text or Markdown"};
    // When both are given, the message names --calls.
    if (o.Given("--why") && (o.Given("--calls") || o.Given("--lines")))
        throw UsageError{"--why prints one routine on its own, without " +
                         std::string(o.Given("--calls") ? "--calls" : "--lines")};
}

// The request of a command line that parsed.
ReportRequest checkedRequest(CommandLine& o) {
    // An empty name given on purpose (an unset variable in a script) must
    // not quietly mean standard output or no comparison.
    if (o.Given("--output") && o.output.empty())
        throw UsageError{"--output needs a file name"};
    if (o.Given("--baseline") && o.baseline.empty())
        throw UsageError{"--baseline needs a file name"};
    asOurBytes(o.unit);
    // Whole entries are converted before addUnitBudgets splits them. The "=" and the digits are
    // the same bytes in both encodings, so the split isn't affected.
    for (auto* names : {&o.maxUnit, &o.warnUnit, &o.maxRamUnit, &o.warnRamUnit})
        for (std::string& entry : *names)
            asOurBytes(entry);
    ReportRequest request;
    request.Project = o.project;
    request.Baseline = o.baseline;
    request.Output = o.output;
    request.Unit = o.unit;
    const bool diffMode = !o.baseline.empty();
    // Comes before the numbers and budgets are parsed, so a report aimed at its own input is the
    // error reported first.
    refuseOwnInput(o.output, o.project, o.baseline);
    refuseIgnoredOptions(o, diffMode);
    if (o.Given("--lines"))
        request.Report.SourceLines = o.lines.empty() ? 20 : decimalOption("--lines", o.lines);
    RequestBudgets& budgets = request.Budgets;
    if (o.Given("--max-depth")) {
        // Levels left empty is the mark for hw: checkDepth then takes the limit from the device's
        // hardware stack. A typed number, 0 included, fills it.
        budgets.Depth = DepthBudget{o.maxDepth, std::nullopt}; // "hw": the hardware stack's
        if (o.maxDepth != "hw")
            budgets.Depth->Levels = decimalOption("--max-depth", o.maxDepth);
    }
    if (o.hideUnchanged && o.showUnchanged)
        throw UsageError{"--hide-unchanged and --show-unchanged contradict each other"};

    // The order of these calls is the order of the checks within a kind, as CheckBudgets walks
    // each list from the front: limits that fail come before those that warn.
    addBudget(budgets.Total, o, "--max-total", o.maxTotal, false);
    addBudget(budgets.Total, o, "--warn-total", o.warnTotal, true);
    addUnitBudgets(budgets.Units, "--max-unit", o.maxUnit, false);
    addUnitBudgets(budgets.Units, "--warn-unit", o.warnUnit, true);
    addBudget(budgets.Ram, o, "--max-ram", o.maxRam, false);
    addBudget(budgets.Ram, o, "--warn-ram", o.warnRam, true);
    addUnitBudgets(budgets.RamUnits, "--max-ram-unit", o.maxRamUnit, false);
    addUnitBudgets(budgets.RamUnits, "--warn-ram-unit", o.warnRamUnit, true);
    // Growth takes a plain number only, so decimalOption is used and "5%" is refused, where
    // addBudget would accept it as a share. The Amount is put together by hand for that reason,
    // with no share and the text as typed.
    for (const auto& [option, given, warnOnly] : {std::tuple{"--max-growth", &o.maxGrowth, false},
                                                  std::tuple{"--warn-growth", &o.warnGrowth, true}})
        if (o.Given(option))
            budgets.Growth.push_back(
                {option, *given, {}, {decimalOption(option, *given), {}, *given}, warnOnly});
    // Markdown hides unchanged rows unless told to show them, and the other formats show them
    // unless told to hide them. Both flags at once were refused above, so the two halves of the
    // condition cannot pull apart.
    request.Filter.HideUnchanged = o.hideUnchanged || (o.format == "markdown" && !o.showUnchanged);
    // Top and MinChange are set only when given; otherwise the filter keeps its own initial
    // values.
    if (o.Given("--top"))
        request.Filter.Top = decimalOption("--top", o.top);
    if (o.Given("--min-change"))
        request.Filter.MinChange = decimalOption("--min-change", o.minChange);

    // at cannot throw here, since IsMember has already refused other words during the parse.
    request.ModuleOrder = moduleOrders.at(o.modulesBy);
    request.ItemOrder = itemOrders.at(o.itemsBy);
    if (o.Given("--why"))
        request.Why = o.why;
    request.AllowDeviceChange = o.allowDeviceChange;
    ReportOptions& report = request.Report;
    report.Format = formats.at(o.format);
    report.Encoding = o.encoding == "cp1252" ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    report.Memory = memories.at(o.memory);
    report.Calls = o.Given("--calls");
    // RAM costs a pass over the listing: only for output or budgets that
    // need more than the log's one figure.
    const bool needRam = diffMode || report.Format == ReportFormat::Json ||
                         report.Format == ReportFormat::Html ||
                         report.Memory != MemoryTables::Rom || budgets.AnyRam();
    // A text report with the default tables skips the pass, but adding --warn-ram or a baseline
    // turns it on. A new output or budget that reads the run's variables must be added to needRam.
    request.Ram = needRam ? RunRam::Analyze : RunRam::Skip;
    // The call graph costs a pass over the code: only for what shows it.
    const bool needCalls =
        o.Given("--calls") || o.Given("--why") || o.Given("--lines") || o.Given("--max-depth");
    // The format alone doesn't ask for the graph, not even JSON. --max-depth has to be in the
    // condition although it may print no graph, because checkDepth dereferences run.Calls.
    request.Calls = needCalls ? RunCalls::Analyze : RunCalls::Skip;
    return request;
}

} // namespace

std::variant<ReportRequest, Exit> ReadRequest(const std::vector<std::string>& args,
                                              std::ostream& out, std::ostream& err) {
    CommandLine o;
    CLI::App app{"Reports the ROM each unit, routine and constant of a project takes, from the "
                 "compiler's listing and log.",
                 "zelmora-report"};
    describeOptions(app, o);
    // CLI11's parse for a vector expects the arguments last one first. args must not include the
    // program's own name, which would be taken as the project file.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // Help and version arrive as exceptions derived from ParseError, so their handlers must
        // stand before the general one, or --help would end as bad usage.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return Done;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        return Done;
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // Line breaks become spaces, so that one error stays one line on the terminal.
        for (char& c : message)
            if (c == '\n')
                c = ' ';
        err << "zelmora-report: " << TerminalMessage(message) << " (see --help)\n";
        return BadUsage;
    }
    // Must run before checkedRequest, whose tests all ask Given. count is above 0 only for options
    // on the command line, and get_name returns the long name with its dashes, the form Given is
    // called with.
    for (const CLI::Option* option : app.get_options())
        if (option->count() > 0)
            o.given.insert(option->get_name());
    return checkedRequest(o);
}
