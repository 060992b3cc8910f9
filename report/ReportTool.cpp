#include "ReportTool.h"

#include "platform/core/OutputFile.h"
#include "platform/core/SysUtils.h"
#include "project/Project.h"
#include "views/ReportFormats.h"

#include <CLI/CLI.hpp>
#include <map>

namespace {

enum Exit { Done = 0, OverBudget = 1, BadUsage = 2, Failed = 3 };

struct Options {
    std::string project;
    std::string modulesBy = "name";
    std::string itemsBy = "name";
    std::string unit{AllModules};
    std::string format = "text";
    std::string output;
    std::string baseline;
    std::optional<std::int64_t> maxTotal;
    std::vector<std::string> maxUnit;
    std::optional<std::int64_t> maxGrowth;
};

const std::map<std::string, std::uint8_t> moduleOrders = {{"name", 0}, {"size", 1}};
const std::map<std::string, std::uint8_t> itemOrders = {
    {"name", 0}, {"address", 1}, {"size", 2}, {"unit", 3}, {"type", 4}};
const std::map<std::string, ReportFormat> formats = {{"text", ReportFormat::Text},
                                                     {"csv", ReportFormat::Csv},
                                                     {"json", ReportFormat::Json},
                                                     {"markdown", ReportFormat::Markdown}};

struct UsageError {
    std::string message;
};

std::map<std::string, std::uint64_t> parseUnitBudgets(const std::vector<std::string>& entries) {
    std::map<std::string, std::uint64_t> budgets;
    for (const std::string& entry : entries) {
        const std::size_t eq = entry.rfind('=');
        std::uint64_t value = 0;
        bool ok = eq != std::string::npos && eq > 0 && eq + 1 < entry.size();
        for (std::size_t i = eq + 1; ok && i < entry.size(); ++i) {
            ok = entry[i] >= '0' && entry[i] <= '9' && value <= UINT32_MAX;
            value = value * 10 + static_cast<std::uint64_t>(entry[i] - '0');
        }
        if (!ok)
            throw UsageError{"--max-unit needs NAME=BYTES, got \"" + entry + "\""};
        budgets[entry.substr(0, eq)] = value;
    }
    return budgets;
}

ProjectResult runBaseline(const std::string& path, const ProjectResult& current) {
    // A listing is read with the current project's device and extension.
    if (AnsiSameText(ExtractFileExt(path), ".lst"))
        return RunListing(path, current.DeviceName, current.SourceExt);
    return RunProject(path);
}

// "-" and our own standard output go through out, so that they keep its order.
bool writeReport(const std::string& path, const std::string& report, std::ostream& out) {
    int descriptor = -1;
    if (path.empty() || path == "-" ||
        (OutputTargetOf(path, descriptor) == OutputTarget::Descriptor && descriptor == 1)) {
        out << report << std::flush;
        return static_cast<bool>(out);
    }
    return WriteOutputFile(path, report);
}

} // namespace

int RunReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    CLI::App app{"Reports the ROM each unit, routine and constant of a project takes, from the "
                 "compiler's listing and log.",
                 "zelmora-report"};
    app.set_version_flag("--version", "zelmora-report 5.2");
    app.add_option("PROJECTFILE", o.project, "The compiler's project file")->required();
    app.add_option("--modules-by", o.modulesBy, "Order of the units: name or size")
        ->check(CLI::IsMember({"name", "size"}));
    app.add_option("--items-by", o.itemsBy,
                   "Order of routines and constants: name, address, size, unit or type")
        ->check(CLI::IsMember({"name", "address", "size", "unit", "type"}));
    app.add_option("--unit", o.unit,
                   "Report the routines and constants of this unit (default All__)");
    app.add_option("--format", o.format, "text, csv, json or markdown")
        ->check(CLI::IsMember({"text", "csv", "json", "markdown"}));
    CLI::Option* output =
        app.add_option("--output", o.output,
                       "Write the report to FILE (\"-\": standard output); a regular file is "
                       "replaced atomically, a FIFO, device or pipe written in place");
    CLI::Option* baseline = app.add_option(
        "--baseline", o.baseline, "Compare with an earlier build: its project file or its listing");
    app.add_option("--max-total", o.maxTotal, "Fail when the total exceeds N")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-unit", o.maxUnit, "Fail when unit NAME exceeds N (NAME=N, repeatable)");
    app.add_option("--max-growth", o.maxGrowth,
                   "Fail when the total grew by more than N against the baseline")
        ->check(CLI::NonNegativeNumber);
    app.footer("Exit status: 0 done, 1 a budget exceeded, 2 bad usage, 3 the analysis failed.");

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
        err << "zelmora-report: " << message << " (see --help)\n";
        return BadUsage;
    }

    try {
        // An empty name given on purpose (an unset variable in a script) must
        // not quietly mean standard output or no comparison.
        if (output->count() > 0 && o.output.empty())
            throw UsageError{"--output needs a file name"};
        if (baseline->count() > 0 && o.baseline.empty())
            throw UsageError{"--baseline needs a file name"};
        if (o.maxGrowth && o.baseline.empty())
            throw UsageError{"--max-growth needs --baseline"};
        const auto unitBudgets = parseUnitBudgets(o.maxUnit);
        const ReportFormat format = formats.at(o.format);

        const ProjectResult run = RunProject(o.project);
        std::string report;
        std::optional<ProjectDiff> diff;
        if (!o.baseline.empty()) {
            const ProjectResult before = runBaseline(o.baseline, run);
            diff = DiffProjects(before, run);
            report = FormatDiff(before, run, *diff, format);
        } else {
            const ReportTables tables =
                BuildTables(run, moduleOrders.at(o.modulesBy), itemOrders.at(o.itemsBy), o.unit);
            bool known = o.unit == AllModules;
            for (const ModuleItem& m : run.Analysis.Modules)
                known = known || m.Name == o.unit;
            if (!known)
                throw UsageError{"the project has no unit named \"" + o.unit + "\""};
            report = FormatReport(run, tables, format);
        }

        if (!writeReport(o.output, report, out))
            throw Exception("Unable to write to " + o.output);

        std::vector<std::string> exceeded;
        const std::uint64_t total = run.Analysis.TotalSize;
        if (o.maxTotal && total > static_cast<std::uint64_t>(*o.maxTotal))
            exceeded.push_back("total " + std::to_string(total) + " exceeds " +
                               std::to_string(*o.maxTotal));
        for (const auto& [name, budget] : unitBudgets)
            for (const ModuleItem& m : run.Analysis.Modules)
                if (m.Name == name && m.Size > budget)
                    exceeded.push_back("unit \"" + name + "\" " + std::to_string(m.Size) +
                                       " exceeds " + std::to_string(budget));
        if (o.maxGrowth && diff && diff->TotalChange() > *o.maxGrowth)
            exceeded.push_back("total grew by " + std::to_string(diff->TotalChange()) +
                               ", more than " + std::to_string(*o.maxGrowth));
        for (const std::string& line : exceeded)
            err << "zelmora-report: budget exceeded: " << line << "\n";
        return exceeded.empty() ? Done : OverBudget;
    } catch (const UsageError& error) {
        err << "zelmora-report: " << error.message << "\n";
        return BadUsage;
    } catch (const std::exception& error) {
        err << error.what() << "\n"; // the text the window shows
        return Failed;
    }
}
