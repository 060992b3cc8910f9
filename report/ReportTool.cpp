#include "ReportTool.h"

#include "platform/core/Os.h"
#include "platform/core/OutputFile.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "project/ProjectFiles.h"
#include "report/BudgetChecking.h"
#include "report/ReportRequest.h"
#include "views/CallReport.h"
#include "views/Escaping.h"
#include "views/Summaries.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

// A listing or log where a project file belongs: refused, naming the project
// file beside it when there is one.
void refuseListingOrLog(const std::string& what, const std::string& path, bool listingAllowed) {
    const std::string ext = LowerExtension(path);
    if (ext != ".log" && (ext != ".lst" || listingAllowed))
        return;
    std::string message = what + " " + InQuotes(path) + " is the compiler's " +
                          (ext == ".lst" ? "listing" : "log") +
                          ", not its project file (which names the device)";
    const std::vector<std::string> beside = ProjectFilesBeside(path);
    if (!beside.empty())
        message += "; the project file beside it is " + InQuotes(beside.front());
    throw UsageError{message};
}

// A build that lists nothing must not pass a gate.
void requireListed(const ProjectResult& run, const std::string& what) {
    if (const auto reason = NoBuildReason(run))
        throw Failure{what + "listing " + InQuotes(run.ListFileName) + " " + *reason};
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
            "the project file " + InQuotes(path) +
            " names no device (no \"Name=\" line): is it the compiler's project file?"};
    requireListed(run, "");
    return run;
}

ProjectResult runBaseline(const std::string& path, const ProjectResult& current) {
    refuseListingOrLog("--baseline", path, true);
    const bool listing = LowerExtension(path) == ".lst";
    ProjectResult before = runChecked("baseline: ", [&] {
        // A listing is read with the current project's device and extension.
        return listing ? RunListing(path, current.DeviceName, current.SourceExt, RunRam::Analyze)
                       : RunProject(path, RunRam::Analyze);
    });
    if (before.DeviceName.empty() && !listing)
        throw UsageError{"the baseline's project file " + InQuotes(path) +
                         " names no device (no \"Name=\" line)"};
    requireListed(before, "baseline: ");
    return before;
}

// The build, and for a comparison the baseline and the difference.
struct Builds {
    ProjectResult Run;
    std::optional<ProjectResult> Before;
    std::optional<ProjectDiff> Diff;
};

// Analyzes what the request names, refusing what it cannot report on: a
// comparison of builds that cannot be compared, a unit the project lacks,
// and any budget on a listing a NUL byte cuts short (err gets a warning
// where no budget is given).
Builds runBuilds(const ReportRequest& request, std::ostream& err) {
    // Large pages for all that is built: the large tables have pages of
    // their own (see LargeVector.h), so the heap's rounding costs little.
    constexpr std::size_t largePageRoom = std::size_t{512} << 20;
    os::PreferLargePages(largePageRoom);
    Builds builds{runProject(request.Project, request.Ram, request.Calls), {}, {}};
    const ProjectResult& run = builds.Run;
    if (request.Calls == RunCalls::Analyze && !run.Calls)
        throw Failure{"listing " + InQuotes(run.ListFileName) + ": " + run.CallsError};

    if (!request.Baseline.empty()) {
        builds.Before = runBaseline(request.Baseline, run);
        if (auto reason = IncomparableReason(*builds.Before, run);
            reason && !request.AllowDeviceChange)
            throw UsageError{"the builds cannot be compared: " + *reason +
                             " (--allow-device-change compares them all the same)"};
        builds.Diff = DiffProjects(*builds.Before, run);
    } else if (request.Unit != AllModules &&
               std::none_of(run.Analysis.Modules.begin(), run.Analysis.Modules.end(),
                            [&](const ModuleItem& m) { return m.Name == request.Unit; })) {
        throw UsageError{"the project has no unit named " + InQuotes(request.Unit) +
                         ClosestNames(request.Unit, UnitNamesOf(run))};
    }

    // A NUL byte ends what is read of a listing, as the window reads it, so
    // the rest counts nowhere: said, and no budget passes or warns on it.
    for (const ProjectResult* cut : std::initializer_list<const ProjectResult*>{
             &run, builds.Before ? &*builds.Before : nullptr}) {
        if (!cut || !cut->NulLine)
            continue;
        const std::string what = std::string(cut == &run ? "" : "the baseline's ") + "listing " +
                                 InQuotes(cut->ListFileName) +
                                 " is cut short by a NUL byte on line " +
                                 std::to_string(cut->NulLine);
        if (request.Budgets.AnyOnSizes())
            throw Failure{what + "; no budget is checked on what is left of it"};
        err << "zelmora-report: warning: " << TerminalMessage(what)
            << "; what follows it is not counted\n";
    }
    return builds;
}

// The report the request asks for, in its format.
std::string formatReport(const ReportRequest& request, const Builds& builds,
                         const ReportOptions& options) {
    const ProjectResult& run = builds.Run;
    if (request.Why) {
        const auto node = FindCallNode(run, *request.Why);
        if (!node) {
            std::vector<std::string> names;
            for (std::uint32_t n = 0; n < run.Calls->Nodes.size(); ++n)
                names.push_back(CallName(run, n));
            throw UsageError{"--why: the project has no routine named " + InQuotes(*request.Why) +
                             ClosestNames(*request.Why, names)};
        }
        return FormatWhy(run, *node, options);
    }
    if (builds.Diff)
        return FormatDiff(*builds.Before, run, *builds.Diff, options, request.Filter);
    const ReportTables tables =
        BuildTables(run, request.ModuleOrder, request.ItemOrder, request.Unit);
    return FormatReport(run, tables, options);
}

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

// Runs the request and writes its report, then the warnings and the budgets
// not met; returns the exit status.
Exit runAndWrite(const ReportRequest& request, std::ostream& out, std::ostream& err) {
    const Builds builds = runBuilds(request, err);
    const ProjectResult& run = builds.Run;
    ReportOptions options = request.Report;
    options.Budgets = CheckBudgets(request.Budgets, run, builds.Diff ? &*builds.Diff : nullptr);
    if (!writeReport(request.Output, formatReport(request, builds, options), out))
        throw Failure{"Unable to write to " + request.Output};
    // Without the log's figures the fill is unknown: say so, never silently.
    if (run.Log != LogState::Stated)
        err << "zelmora-report: warning: " << Windows1252ToUtf8(FillText(run)) << "\n";

    bool exceeded = false;
    for (const BudgetCheck& check : options.Budgets) {
        if (check.Status == BudgetStatus::Met)
            continue;
        exceeded = exceeded || check.Status == BudgetStatus::Exceeded;
        err << "zelmora-report: budget "
            << (check.Status == BudgetStatus::Exceeded ? "exceeded" : "warning") << ": "
            << TerminalMessage(BudgetText(check)) << "\n";
    }
    return exceeded ? OverBudget : Done;
}

} // namespace

int RunReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const auto request = ReadRequest(args, out, err);
        if (const Exit* status = std::get_if<Exit>(&request))
            return *status;
        return runAndWrite(std::get<ReportRequest>(request), out, err);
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
