#pragma once

// One project's pipeline, the same for the window and the report tool:
// discovery from the project file, loading the listing and the log, the
// analysis, the result tables, and the result of the build before.

#include "analysis/ListingAnalysis.h"
#include "analysis/calls/CallGraph.h"
#include "analysis/device/SizeUnits.h"
#include "analysis/ram/RamAnalysis.h"
#include "platform/core/Classes.h"
#include "project/LogFigures.h"
#include "project/ProjectFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The shown unit as the "All sizes in: " label writes it: "BYTES", "WORDS".
std::string ShownSizeUnitLabel(const std::string& deviceName);

// The result of one analysis, with what it was made from.
struct ProjectResult {
    std::string ProjectName;
    std::string ListFileName;
    std::string DeviceName;
    std::string SourceExt;
    // The one unit of every size shown, from the device (SizeUnitsOf), as
    // the "All sizes in: " label writes it: "BYTES" or "WORDS".
    std::string SizeUnit;
    // The log: where it is, whether it states a ROM figure, the unit it
    // writes (empty without one) and its figures in the compiler's unit.
    std::string LogPath;
    LogState Log = LogState::Missing;
    std::string LogSizeUnit;
    std::optional<RomCapacity> Capacity;
    AnalysisResult Analysis; // Items, Modules ("All__" last), TotalSize
    // RAM from the Variables section, and the log's own figure; a bad
    // Variables section leaves its message and no RAM, never the ROM.
    std::optional<LogRam> LogRamFigure;
    bool RamAnalyzed = false; // Ram and RamError are known
    RamResult Ram;
    std::string RamError;
    // The listing's line on which a NUL byte ended what was read, or 0: the
    // rest of the listing is not in the result.
    std::size_t NulLine = 0;
    // Who calls whom, from the same lines; a malformed code line leaves its
    // message and no graph, never the ROM.
    bool CallsAnalyzed = false; // Calls and CallsError are known
    std::shared_ptr<const CallAnalysis> Calls;
    std::string CallsError;
};

// Whether a run works out RAM, and the call graph, beside the ROM analysis.
enum class RunRam { Skip, Analyze };
enum class RunCalls { Skip, Analyze };

// Why a completed run is no build: its listing has no routines section, or
// lists no routine or constant. The report tool refuses such a listing; the
// window keeps the build before it as the one to compare with.
std::optional<std::string> NoBuildReason(const ProjectResult& run);

class Project {
public:
    // Held: unreadable because another process still writes it.
    enum class Load { Loaded, Missing, Unreadable, Held };

    // Takes the project path as the listing path, then reads the device and
    // the source extension from the project file and derives the listing
    // path. Raises the project file's read errors, keeping what was read.
    void Discover(const std::string& projectPath);
    // A listing on its own, read with the device and extension of another build.
    void UseListing(const std::string& listingPath, const std::string& deviceName,
                    const std::string& sourceExt);

    const std::string& ListFileName() const { return listFileName_; }
    const std::string& DeviceName() const { return deviceName_; }
    const std::string& SourceExt() const { return sourceExt_; }
    std::string ProjectName() const;

    // Reads the listing into ListLines; on failure ListLines keep what they held.
    Load LoadListing(const std::function<void()>& pump = {});
    // The message a failed load shows.
    std::string LoadMessage(Load outcome) const;
    // Reads the log beside the listing for the next analysis.
    LogFigures ReadLog();

    // Empties the tables and runs the analysis over ListLines. Returns false
    // when the listing has no routines section. An error leaves the tables as
    // far as they were built. A run that completes keeps the last completed
    // one that is a build (see NoBuildReason) as Previous. With calls, the
    // call graph is worked out on threads of its own (CallsBeside) from the
    // start, for AnalyzeCalls or AnalyzeRamBesideCalls to take; an error of
    // the analysis drops it.
    bool Analyze(const AnalysisHooks& hooks = {}, std::function<void()> pump = {},
                 RunCalls calls = RunCalls::Skip);
    // RAM of the current result from the same lines, once per analysis: it
    // costs a pass over the code, so only callers that show it ask.
    const ProjectResult& AnalyzeRam(const std::function<void()>& pump = {});
    // The call graph of the current result, once per analysis, for the
    // callers that show it.
    const ProjectResult& AnalyzeCalls();
    // The same on threads of its own, or the graph Analyze started; pump
    // runs while it is waited for. Meant for a caller that must keep pumping.
    const ProjectResult& AnalyzeCalls(const std::function<void()>& pump);
    // AnalyzeRam and AnalyzeCalls at once, the call graph on threads of its
    // own; pump runs while RAM is worked out and while the call graph is
    // waited for. Meant for a caller that must keep pumping.
    const ProjectResult& AnalyzeRamBesideCalls(const std::function<void()>& pump);

    const TStringList& ListLines() const { return lines_; }
    const ProjectResult& Current() const { return current_; }
    // Hands the current result over, for a caller done with the project.
    ProjectResult TakeCurrent();
    // The last completed analysis before Current, if any.
    const std::optional<ProjectResult>& Previous() const { return previous_; }

private:
    // Takes the graph analyze gives, or its error, as the current result's.
    const ProjectResult& keepCalls(const std::function<CallAnalysis()>& analyze);
    // Starts the graph of the current result on threads of its own, unless
    // it is known or on its way.
    void startCalls();
    // Waits for the pending graph, if any, pumping.
    void waitForPendingCalls(const std::function<void()>& pump);
    // Waits for the pending graph, pumping, and keeps it.
    const ProjectResult& keepPendingCalls(const std::function<void()>& pump);

    std::string listFileName_;
    std::string deviceName_;
    std::string sourceExt_;
    std::string logSizeUnit_;
    LogState logState_ = LogState::Missing;
    std::optional<RomCapacity> capacity_;
    std::optional<LogRam> logRam_;
    TStringList lines_;
    // Found while a load without a pump split lines_; for runs without one.
    std::optional<TListingMarks> marks_;
    ProjectResult current_;
    bool currentComplete_ = false;
    std::optional<ProjectResult> previous_;
    // The graph Analyze started, until it is taken; it reads lines_ and the
    // current items, so it goes first.
    std::unique_ptr<CallsBeside> pendingCalls_;
};

// Where a project file's listing is, and the log beside a listing.
std::string ListingPathOf(const std::string& projectPath);
std::string LogPathOf(const std::string& listingPath);

// The files a run reads, each with what it is ("project file", "listing",
// "log"): of a project file, or of a listing on its own (listingOnly).
struct RunInput {
    std::string What;
    std::string Path;
};
std::vector<RunInput> RunInputs(const std::string& path, bool listingOnly);

// The whole pipeline at once, for callers without a window: raises Exception
// with the texts the window shows, each naming its file: 'Project file
// "...": File not found', "Listfile "..." does not exist." / "could not be
// opened.", 'Log file "...": ...', 'Listfile "...": Range check error'.
ProjectResult RunProject(const std::string& projectPath, RunRam ram = RunRam::Skip,
                         RunCalls calls = RunCalls::Skip);
ProjectResult RunListing(const std::string& listingPath, const std::string& deviceName,
                         const std::string& sourceExt, RunRam ram = RunRam::Skip);
