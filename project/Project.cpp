/*
 * Takes a listing through loading, log reading and analysis, gathering the outcome in one Project.
 * Discover or UseListing sets the paths, LoadListing and ReadLog fill the members that Analyze
 * copies into a fresh current_, and RAM and the call graph are added to that result afterwards.
 * The graph may still be running on other threads while it reads lines_ and the current items, so
 * it is finished or dropped before those are replaced or handed over. RunProject and RunListing
 * perform the sequence in one call and raise what goes wrong.
 */
#include "Project.h"

#include "platform/core/Os.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "project/ProjectFiles.h"

#include <exception>
#include <optional>
#include <utility>

std::string ShownSizeUnitLabel(const std::string& deviceName) {
    return UpperCase(SizeUnitsOf(deviceName).Shown);
}

void Project::Discover(const std::string& projectPath) {
    listFileName_ = projectPath;
    deviceName_.clear();
    sourceExt_.clear();
    if (!projectPath.empty()) {
        ReadProjectFile(projectPath, deviceName_, sourceExt_);
        listFileName_ = ListingPathOf(projectPath);
    }
}

void Project::UseListing(const std::string& listingPath, const std::string& deviceName,
                         const std::string& sourceExt) {
    listFileName_ = listingPath;
    deviceName_ = deviceName;
    sourceExt_ = sourceExt;
}

std::string Project::ProjectName() const {
    return ProjectNameOf(listFileName_);
}

Project::Load Project::LoadListing(const std::function<void()>& pump) {
    // A graph nobody took (a listing without routines) reads the lines.
    waitForPendingCalls(pump);
    pendingCalls_.reset();
    if (ListFileName().empty() || !PathExists(ListFileName()))
        return Load::Missing;
    // The marks come with the split, so that the analysis visits only the
    // lines they name, with a pump or without.
    TListingMarks marks;
    if (!::LoadListing(ListFileName(), lines_, pump, &marks))
        return ListingHeldByWriter(ListFileName()) ? Load::Held : Load::Unreadable;
    // Replaced only after a successful load: a failed one keeps the old lines, and the old marks
    // still belong to them.
    marks_ = std::move(marks);
    return Load::Loaded;
}

std::string Project::LoadMessage(Load outcome) const {
    switch (outcome) {
    case Load::Missing:
        return "Listfile \"" + ListFileName() + "\" does not exist.";
    case Load::Unreadable:
    case Load::Held:
        return "Listfile \"" + ListFileName() + "\" could not be opened.";
    case Load::Loaded:
        break;
    }
    return {};
}

LogFigures Project::ReadLog() {
    LogFigures figures = ReadLogFigures(LogPathOf(listFileName_));
    // A missing log comes back as default figures, so these assignments also clear what an earlier
    // log had stated.
    logState_ = figures.State;
    logSizeUnit_ = figures.SizeUnit.value_or("");
    capacity_ = figures.Capacity;
    logRam_ = figures.Ram;
    return figures;
}

std::optional<std::string> NoBuildReason(const ProjectResult& run) {
    if (!run.Analysis.HasRoutines)
        return "has no routines section (" + std::string(RoutinesHeader) + ")";
    if (run.Analysis.Items.empty())
        return std::string("lists no routine or constant");
    return std::nullopt;
}

bool Project::Analyze(const AnalysisHooks& hooks, std::function<void()> pump, RunCalls calls) {
    // Goes before current_ is moved or replaced, because the graph works on the items in it.
    pendingCalls_.reset();
    // A run that failed or was no build is not moved, so previous_ survives it. After build A, a
    // listing without routines and then build C, C is still compared with A.
    if (currentComplete_ && !NoBuildReason(current_)) {
        previous_ = std::move(current_);
        // A change report compares items, units and RAM, never the calls:
        // the graph of the build before would only hold memory.
        previous_->Calls.reset();
    }
    // Stays false until the run ends. Should a hook or the pump ask for RAM or calls meanwhile, or
    // the run raise, AnalyzeRam and AnalyzeCalls return without working on half-filled tables.
    currentComplete_ = false;
    current_ = ProjectResult();
    current_.ProjectName = ProjectName();
    current_.ListFileName = listFileName_;
    current_.DeviceName = deviceName_;
    current_.SourceExt = sourceExt_;
    current_.SizeUnit = ShownSizeUnitLabel(deviceName_);
    current_.LogPath = LogPathOf(listFileName_);
    current_.Log = logState_;
    current_.LogSizeUnit = logSizeUnit_;
    current_.Capacity = capacity_;
    current_.LogRamFigure = logRam_;
    current_.NulLine = lines_.NulLine();
    AnalysisResult& result = current_.Analysis;
    TListingAnalyzer analyzer(lines_, current_.DeviceName, current_.SourceExt, result.Items,
                              result.Modules, result.TotalSize, std::move(pump));
    if (marks_)
        analyzer.UseMarks(*marks_);
    AnalysisHooks own = hooks;
    // Wraps the caller's hook so that the unit count is already in the result when that hook runs.
    own.afterRoutines = [&](std::size_t units) {
        result.RoutineUnits = units;
        if (hooks.afterRoutines)
            hooks.afterRoutines(units);
    };
    CallsBeside* started = nullptr; // this analysis' own, whatever a pump runs
    if (calls == RunCalls::Analyze) {
        // Created before the analyzer has run, so Items is still to be filled; ItemsComplete below
        // tells the graph when the list is final.
        pendingCalls_ = std::make_unique<CallsBeside>(lines_, deviceName_, result.Items);
        started = pendingCalls_.get();
    }
    {
        const OnFailure dropCalls([&] {
            // The pump may have run another analysis that put its own graph here; comparing
            // pointers keeps this one from dropping it.
            if (started && pendingCalls_.get() == started)
                pendingCalls_.reset();
        });
        result.HasRoutines = analyzer.Run(own);
    }
    // The graph may have been taken or replaced during the run, so started is followed only while
    // pendingCalls_ still owns it.
    if (started && pendingCalls_.get() == started)
        started->ItemsComplete();
    currentComplete_ = true;
    return result.HasRoutines;
}

ProjectResult Project::TakeCurrent() {
    if (pendingCalls_)
        keepPendingCalls({}); // it reads the items handed over
    // Keeps later calls from analyzing the emptied result, and the next Analyze from storing it as
    // previous_.
    currentComplete_ = false;
    return std::move(current_);
}

const ProjectResult& Project::AnalyzeRam(const std::function<void()>& pump) {
    if (current_.RamAnalyzed || !currentComplete_)
        return current_;
    try {
        current_.Ram = ::AnalyzeRam(lines_, deviceName_, sourceExt_, current_.Analysis.Items, pump,
                                    marks_ ? &marks_->Sections : nullptr);
    } catch (const Exception& error) {
        current_.RamError = error.what();
    }
    // Set after an error too, so a failing Variables section is reported through RamError and not
    // worked through again on the next call.
    current_.RamAnalyzed = true;
    return current_;
}

const ProjectResult& Project::keepCalls(const std::function<CallAnalysis()>& analyze) {
    // A malformed code line is the graph's error; the rest of the result stands.
    try {
        current_.Calls = std::make_shared<const CallAnalysis>(analyze());
    } catch (const Exception& error) {
        current_.CallsError = error.what();
    }
    current_.CallsAnalyzed = true;
    return current_;
}

void Project::waitForPendingCalls(const std::function<void()>& pump) {
    // A handler the pump runs may take the graph itself (AnalyzeCalls), or
    // start another analysis: what is pending is looked at anew each time.
    while (pendingCalls_ && !pendingCalls_->WaitFor(5))
        if (pump)
            pump();
}

const ProjectResult& Project::keepPendingCalls(const std::function<void()>& pump) {
    waitForPendingCalls(pump);
    // A handler run by the pump may have taken the graph during the wait, which leaves nothing to
    // keep here.
    if (!pendingCalls_)
        return current_;
    // Moved to a local first, so pendingCalls_ is already empty while Take runs and the graph
    // object ends with this call.
    const std::unique_ptr<CallsBeside> calls = std::move(pendingCalls_);
    return keepCalls([&] { return calls->Take(); });
}

void Project::startCalls() {
    if (current_.CallsAnalyzed || !currentComplete_ || pendingCalls_)
        return;
    pendingCalls_ = std::make_unique<CallsBeside>(lines_, deviceName_, current_.Analysis.Items);
    // The analysis is complete at this point, so the items are final and the graph need not wait
    // for them.
    pendingCalls_->ItemsComplete();
}

const ProjectResult& Project::AnalyzeCalls() {
    return AnalyzeCalls({});
}

const ProjectResult& Project::AnalyzeCalls(const std::function<void()>& pump) {
    if (current_.CallsAnalyzed || !currentComplete_)
        return current_;
    // Does nothing when Analyze already started the graph, so both cases end in the same wait.
    startCalls();
    return keepPendingCalls(pump);
}

const ProjectResult& Project::AnalyzeRamBesideCalls(const std::function<void()>& pump) {
    // The graph starts first so that it runs while this thread works out RAM. An Exception there
    // ends up in RamError, and the graph is still collected below.
    startCalls();
    AnalyzeRam(pump);
    return AnalyzeCalls(pump);
}

namespace {
// Runs step, naming the file in the message of an error it raises.
template <typename Step> void naming(const std::string& what, const std::string& path, Step step) {
    try {
        step();
    } catch (const Exception& error) {
        throw Exception(what + " \"" + path + "\": " + error.Message());
    }
}

ProjectResult runLoaded(Project& project, RunRam ram, RunCalls calls = RunCalls::Skip) {
    const Project::Load outcome = project.LoadListing();
    // LoadMessage already names the listing, so this error is raised outside naming.
    if (outcome != Project::Load::Loaded)
        throw Exception(project.LoadMessage(outcome));
    naming("Log file", LogPathOf(project.ListFileName()), [&] { project.ReadLog(); });
    naming("Listfile", project.ListFileName(), [&] {
        // Passing calls on lets the graph start together with the ROM analysis; the branches below
        // then just collect it. The return value is not needed, since HasRoutines travels in the
        // result.
        project.Analyze({}, {}, calls);
        if (ram == RunRam::Analyze && calls == RunCalls::Analyze)
            project.AnalyzeRamBesideCalls({});
        else if (ram == RunRam::Analyze)
            project.AnalyzeRam();
        else if (calls == RunCalls::Analyze)
            project.AnalyzeCalls();
    });
    return project.TakeCurrent();
}
} // namespace

std::string ListingPathOf(const std::string& projectPath) {
    return ChangeFileExt(projectPath, ".lst");
}

std::string LogPathOf(const std::string& listingPath) {
    // Just the extension changes, so "out/demo.lst" gives "out/demo.log" in the same directory.
    return ChangeFileExt(listingPath, ".log");
}

std::vector<RunInput> RunInputs(const std::string& path, bool listingOnly) {
    std::vector<RunInput> inputs;
    if (path.empty())
        return inputs; // no project: nothing is read
    if (!listingOnly)
        inputs.push_back({"project file", path});
    // Without listingOnly, "out/demo.prj" yields three entries: itself, "out/demo.lst" and
    // "out/demo.log". With it, "out/demo.lst" yields the listing and the log.
    const std::string listing = listingOnly ? path : ListingPathOf(path);
    inputs.push_back({"listing", listing});
    inputs.push_back({"log", LogPathOf(listing)});
    return inputs;
}

ProjectResult RunProject(const std::string& projectPath, RunRam ram, RunCalls calls) {
    Project project;
    naming("Project file", projectPath, [&] { project.Discover(projectPath); });
    return runLoaded(project, ram, calls);
}

ProjectResult RunListing(const std::string& listingPath, const std::string& deviceName,
                         const std::string& sourceExt, RunRam ram) {
    Project project;
    // Stores the three values without reading a file, so unlike Discover it needs no naming around
    // it.
    project.UseListing(listingPath, deviceName, sourceExt);
    return runLoaded(project, ram);
}
