// Benchmarks of every stage of a reload, of the two end-to-end paths, of the
// floor (reading the file and counting its lines) and of a literal baseline
// (a full event-loop pass per line, a linear name search). Run bench/run.sh.

#include "analysis/ListingAnalysis.h"
#include "bench/TricksOff.h"
#include "layout/Treemap.h"
#include "platform/core/ByteScan.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/qt/QtNative.h"
#include "project/Project.h"
#include "project/ProjectFiles.h"
#include "shell/Startup.h"
#include "tests/support/ListingGenerator.h"
#include "tests/support/LinearNameSearch.h"
#include "viewer/TreemapForm.h"
#include "views/ReportFormats.h"
#include "views/TextReport.h"
#include "views/TreemapModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so a child process gets this process's environment.
extern char** environ;

namespace {

// One generated project in its own temporary folder, with the listing also held in memory.
// Benchmarks of one size share it, so they must leave its files and lines as they are. The error
// code keeps a failed removal from throwing out of the destructor.
struct Fixture {
    std::string folder, project, listing;
    // Length of the generated listing text, the base of every throughput figure and of
    // peak_per_listing.
    std::size_t bytes = 0;
    TStringList lines;
    // Many runs in a row (bench/tricks.sh) would fill the disk.
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Builds the fixture of a size at the first request and hands out the same one afterwards. Callers
// fetch it before their timing loop, so generating, writing and loading the project are not
// measured.
Fixture& fixture(std::size_t size) {
    // Static, so the fixtures last for the whole run and their destructors remove the folders at
    // normal exit.
    static std::map<std::size_t, std::unique_ptr<Fixture>> cache;
    auto& slot = cache[size];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        // mkdtemp overwrites the six X in place, so the name has to be a writable string and is
        // copied to the slot only afterwards.
        std::string folder = "/tmp/zelmora-bench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        slot->folder = folder;
        GeneratedProject generated = GenerateProject(ConfigForLines(size));
        slot->bytes = generated.Listing.size();
        slot->project = WriteProject(generated, folder, "Bench" + std::to_string(size));
        slot->listing = ChangeFileExt(slot->project, ".lst");
        LoadListing(slot->listing, slot->lines);
    }
    return *slot;
}

// Call it after the loop, when the iteration count is final. Each iteration counts as one whole
// listing: 3 iterations over 1,000,000 bytes report 3,000,000 bytes processed.
void setBytes(benchmark::State& state, const Fixture& f) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
    state.counters["lines"] = static_cast<double>(f.lines.Count());
}

// Runs a program to its end with its standard output discarded, and returns the raw status from
// waitpid, not the exit code. The arguments come by value because argv needs writable strings that
// stay in place until the spawn.
int spawnAndWait(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The argument array of a new process must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A name without a slash, such as wc, is searched for in PATH. The call returns an error
    // number rather than setting errno, so anything but 0 is a failure.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The number after a field of /proc/self/status, in kB, or 0 if no line begins with the field. The
// field includes its colon: for "VmRSS:" and a line "VmRSS:   5120 kB", atol skips the blanks and
// stops after 5120.
long residentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// Floor: read the whole file and count its lines, as wc -l does.
void BM_Floor_ReadAndCountLines(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text = ReadWholeFile(f.listing);
        // DoNotOptimize makes the count look used; otherwise the compiler could drop the work
        // being measured.
        benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
    }
    setBytes(state, f);
}

// Includes starting the process and waiting for it. The work is done in the child, so it shows in
// the wall time and not in the calling thread's CPU time.
void BM_Floor_WcL(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        spawnAndWait({"wc", "-l", f.listing});
    setBytes(state, f);
}

void BM_LoadAndSplit(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Created inside the loop, so every iteration starts from an empty list and freeing the
        // lines is part of the time.
        TStringList lines;
        LoadListing(f.listing, lines);
        benchmark::DoNotOptimize(lines.Count());
    }
    setBytes(state, f);
}

// The same with the marks the report tool takes while it splits.
void BM_LoadSplitAndMark(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TStringList lines;
        TListingMarks marks;
        LoadListing(f.listing, lines, {}, &marks);
        benchmark::DoNotOptimize(marks.Scans[0].size());
    }
    setBytes(state, f);
}

// Searches the lines already in memory, so no file reading is timed. One iteration makes two
// searches, yet setBytes counts the listing once.
void BM_FindSection(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindSection(f.lines, RoutinesHeader));
        benchmark::DoNotOptimize(FindSection(f.lines, ConstantsHeader));
    }
    setBytes(state, f);
}

// What an analyzer writes its results to. It holds references to these fields, so a Run must be
// declared before its analyzer and outlive it; a new one per iteration keeps results from piling
// up.
struct Run {
    ROMItems items;
    std::vector<ModuleItem> modules;
    std::uint32_t total = 0;
};

void BM_LocationStage(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    // The sections are looked up once, ahead of the loop, so that only the location stages are
    // timed.
    const SectionBounds routines = FindSection(f.lines, RoutinesHeader);
    const SectionBounds constants = FindSection(f.lines, ConstantsHeader);
    for (auto _ : state) {
        Run run;
        TListingAnalyzer a(f.lines, "P33F", ".c", run.items, run.modules, run.total);
        a.LocationStage(routines, ItemKind::Routine);
        a.LocationStage(constants, ItemKind::Constant);
        benchmark::DoNotOptimize(run.items.size());
    }
}

// Times a single AttributionScan. The stages that come before it run with the timer paused, on a
// new analyzer each time, because a scan works on the items that the earlier stages left.
void scanBenchmark(benchmark::State& state, ItemKind kind) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const SectionBounds routines = FindSection(f.lines, RoutinesHeader);
    const SectionBounds constants = FindSection(f.lines, ConstantsHeader);
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        TListingAnalyzer a(f.lines, "P33F", ".c", run.items, run.modules, run.total);
        a.LocationStage(routines, ItemKind::Routine);
        // The constants come after the routines are both located and scanned, so those steps are
        // repeated here, untimed, before the constants' scan.
        if (kind == ItemKind::Constant) {
            a.AttributionScan(routines, ItemKind::Routine);
            a.LocationStage(constants, ItemKind::Constant);
        }
        // From here to the end of the iteration the clock runs, which takes in the scan and also
        // the destruction of the analyzer and its Run.
        state.ResumeTiming();
        a.AttributionScan(kind == ItemKind::Routine ? routines : constants, kind);
    }
    setBytes(state, f);
}
void BM_RoutinesScan(benchmark::State& state) {
    scanBenchmark(state, ItemKind::Routine);
}
void BM_ConstantsScan(benchmark::State& state) {
    scanBenchmark(state, ItemKind::Constant);
}

// The pipeline both front ends run: load the listing, read the log, analyze.
void BM_LoadAndAnalyze(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunListing(f.listing, "P33F", ".c").Analysis.TotalSize);
    setBytes(state, f);
}

// Shared by the grid benchmark and the literal baseline, so that both spend the same work on the
// tables.
void fillAndOrder(const ProjectResult& result) {
    benchmark::DoNotOptimize(BuildTables(result, 0, 0, std::string(AllModules)).Items.Rows.size());
}

// Fills only the Analysis part of the result; callers use it ahead of their loops.
ProjectResult analyzed(const Fixture& f) {
    ProjectResult result;
    result.Analysis = AnalyzeListing(f.lines, "P33F", ".c");
    return result;
}

void BM_GridFillAndOrder(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const ProjectResult result = analyzed(f);
    for (auto _ : state)
        fillAndOrder(result);
}

void BM_ItemReport(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    // Analysis and tables are made once; the loop times only turning the table into cells and the
    // cells into text.
    const ReportTables tables = BuildTables(analyzed(f), 0, 0, std::string(AllModules));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTableReport(TableCells(tables.Items), "t").size());
}

std::vector<TreemapGroup> treemapGroups(const AnalysisResult& result) {
    return TreemapGroupsOf(result.Items, result.Modules);
}

void BM_TreemapLayout(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const std::vector<TreemapGroup> groups = treemapGroups(AnalyzeListing(f.lines, "P33F", ".c"));
    std::size_t blocks = 0;
    for (auto _ : state) {
        // The same 1200 by 800 area as BM_TreemapWindow, so that the window's extra cost over the
        // bare layout can be read from the two.
        const TreemapLayout layout = LayoutTreemap(groups, {0, 0, 1200, 800}, {2, 15});
        blocks = layout.Leaves.size();
        benchmark::DoNotOptimize(layout.Leaves.data());
    }
    state.counters["items"] = static_cast<double>(blocks);
}

// New data in the treemap window: the layout and a full paint.
void BM_TreemapWindow(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const std::vector<TreemapGroup> groups = treemapGroups(AnalyzeListing(f.lines, "P33F", ".c"));
    TTreemapForm form;
    form.resize(1200, 800);
    for (auto _ : state) {
        form.SetData(groups);
        // The form is never shown here, so grab is what forces the paint: it renders the widget
        // into a pixmap. The cache key only gives DoNotOptimize a value to hold.
        benchmark::DoNotOptimize(NativeWidget(form)->grab().cacheKey());
    }
}

void BM_ReportTool_EndToEnd(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        spawnAndWait({ZELMORA_REPORT_BINARY, f.project});
    setBytes(state, f);
}

// Reload to idle in the real window, offscreen: grids filled and ordered.
void BM_WindowReload(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    // Has to come before the windows are created and shown, as the command line is what names the
    // project to open.
    SetCommandLine("\"zelmora\" " + f.project);
    ZelmoraWindows windows;
    TForm1& form = windows.Main();
    // The first load is done ahead of the loop, so the iterations time reloads in a window that is
    // already filled.
    windows.ShowAndWaitForFirstReload(120000);
    long long maxGap = 0;
    double peakOverIdleKb = 0;
    double threadsCpuMs = 0; // every thread's, where the bench's own is the caller's
    for (auto _ : state) {
        state.PauseTiming();
        // Handles events left from the previous round, which would otherwise run inside the timed
        // reload.
        QCoreApplication::processEvents();
        // The baseline for this round's memory peak, read before the peak is reset and the reload
        // begins.
        const long idle = residentKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak
        Application.BeginPumpTracking();
        // std::clock adds up the processor time of all threads in the process.
        const std::clock_t cpuBefore = std::clock();
        state.ResumeTiming();
        form.ReloadButtonClick();
        state.PauseTiming();
        threadsCpuMs += 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        maxGap = std::max(maxGap, Application.EndPumpTracking().maxGapNs);
        // The highest resident size since the reset, less the idle size; the worst round is kept.
        // A peak of 300000 kB over 180000 kB idle gives 120000 kB, reported as about 117.2 MB.
        peakOverIdleKb = std::max(peakOverIdleKb, static_cast<double>(residentKb("VmHWM:") - idle));
        // The timer must be running when an iteration ends, since the next PauseTiming, or the end
        // of the loop, stops it.
        state.ResumeTiming();
    }
    state.counters["max_pump_gap_ms"] = static_cast<double>(maxGap) / 1e6;
    // A mean per iteration, unlike the gap and the peak, which are maxima. The lower bound of 1
    // avoids a division by zero if no iteration ran.
    state.counters["all_threads_cpu_ms"] =
        threadsCpuMs /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak_over_idle_MB"] = peakOverIdleKb / 1024;
    // Bytes of peak memory per byte of listing: 120000 kB over a listing of 40,960,000 bytes gives
    // 3.
    state.counters["peak_per_listing"] = peakOverIdleKb * 1024 / static_cast<double>(f.bytes);
    state.counters["items"] = static_cast<double>(form.Model().Current().Analysis.Items.size());
}

// The literal reading: a full event-loop pass per line and a linear name
// search per label, then the same fill and ordering.
void BM_LiteralBaselineReload(benchmark::State& state) {
    Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TStringList lines;
        LoadListing(f.listing, lines);
        Run run;
        LinearNameSearch linear;
        TListingAnalyzer a(
            lines, "P33F", ".c", run.items, run.modules, run.total,
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }, &linear);
        a.Run({});
        ProjectResult result;
        // The analyzer is driven directly here, so the result that fillAndOrder needs is put
        // together by hand, by moving the items and modules out once Run has returned.
        result.Analysis.HasRoutines = true;
        result.Analysis.Items = std::move(run.items);
        result.Analysis.Modules = std::move(run.modules);
        fillAndOrder(result);
    }
    setBytes(state, f);
}

// Line counts asked of the generator. All benchmarks use the same three, so they share three
// fixtures.
const std::vector<std::int64_t> sizes = {10000, 100000, 1000000};

// Registers a benchmark once per size, which it reads back as state.range(0), and reports in
// milliseconds.
void sized(benchmark::internal::Benchmark* b) {
    for (std::int64_t size : sizes)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Floor_ReadAndCountLines)->Apply(sized);
BENCHMARK(BM_Floor_WcL)->Apply(sized);
BENCHMARK(BM_LoadAndSplit)->Apply(sized);
BENCHMARK(BM_LoadSplitAndMark)->Apply(sized);
BENCHMARK(BM_FindSection)->Apply(sized);
BENCHMARK(BM_LocationStage)->Apply(sized);
BENCHMARK(BM_RoutinesScan)->Apply(sized);
BENCHMARK(BM_ConstantsScan)->Apply(sized);
BENCHMARK(BM_LoadAndAnalyze)->Apply(sized);
BENCHMARK(BM_GridFillAndOrder)->Apply(sized);
BENCHMARK(BM_ItemReport)->Apply(sized);
BENCHMARK(BM_TreemapLayout)->Apply(sized);
BENCHMARK(BM_TreemapWindow)->Apply(sized);
BENCHMARK(BM_ReportTool_EndToEnd)->Apply(sized);
// Measured by wall time, as a reload also works on threads whose CPU time the benchmark's own
// figure leaves out.
BENCHMARK(BM_WindowReload)->Apply(sized)->UseRealTime();
// One iteration only, since an event-loop pass per line and linear searches make a large listing
// very slow.
BENCHMARK(BM_LiteralBaselineReload)->Apply(sized)->Iterations(1);

// The order matters: the trick options are removed before benchmark::Initialize parses the rest,
// the tuning is set before anything runs, and the Qt platform is chosen before the application
// object exists.
int main(int argc, char** argv) {
    // Leading "--trick-off NAME" options measure a trick (bench/tricks.sh).
    TricksOff off;
    if (!TakeTricksOff(argc, argv, off))
        return 2;
    // Kept as a named local so that the changed sizes hold until main returns, past the last
    // benchmark.
    const ScopedTuning tuning(off.Sizes);
    bytescan::RunScalar(off.ScalarKernels);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ZelmoraApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
