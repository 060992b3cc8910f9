// The speed tricks change no result: with sizes so small that every listing
// is split, read and followed in parts, and with the byte kernels' plain
// twins, every fixture gives what the one-part, wide run gives.

#include "platform/core/ByteScan.h"
#include "platform/core/Parallel.h"
#include "platform/core/Tuning.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string source = ZELMORA_SOURCE_DIR;

// Every figure of a run, as text.
std::string describe(const ProjectResult& r) {
    // One string carries the whole result, so a single comparison covers every field and a failure
    // shows the text that differs. The separators keep neighbouring fields apart: without them 1
    // and 23 would read like 12 and 3.
    std::string t = "rom " + std::to_string(r.Analysis.TotalSize) + "\n";
    for (const ROMItem& i : r.Analysis.Items)
        t += i.RoutineName + "|" + i.ConstantName + "|" + i.UnitName + "|" +
             std::to_string(i.Size) + "|" + i.Address + "\n";
    for (const ModuleItem& m : r.Analysis.Modules)
        t += "unit " + m.Name + " " + std::to_string(m.Size) + "\n";
    t += "ram " + std::to_string(r.Ram.Used) + " " + std::to_string(r.Ram.Reserved) + " " +
         r.RamError + "\n";
    for (const RamVariable& v : r.Ram.Variables)
        t += v.Name + "|" + v.AddressText + "|" + std::to_string(v.Size) + "|" + v.Unit + "|" +
             v.Function + "|" + std::to_string(static_cast<int>(v.Rule)) + "|" +
             std::to_string(v.Register) + "\n";
    for (const RamUnit& u : r.Ram.Units)
        t += "ram unit " + u.Name + " " + std::to_string(u.Size) + "\n";
    t += "calls " + r.CallsError + "\n";
    // The error text is already in the string here, so two runs without call data still differ
    // when their messages do.
    if (!r.Calls)
        return t;
    const CallAnalysis& a = *r.Calls;
    // Depths, Dominator and Retained run parallel to Nodes: the same index n reads all four.
    for (std::uint32_t n = 0; n < a.Nodes.size(); ++n) {
        const CallNode& node = a.Nodes[n];
        t += node.Name + " @" + std::to_string(node.Address) + " " + std::to_string(node.Size) +
             " " + std::to_string(node.RangeSize) + " " + std::to_string(node.FirstLine) + "-" +
             std::to_string(node.LastLine) + " " + std::to_string(node.IndirectSites) +
             (node.LocalCall ? " local" : "") + (node.TaskSwitch ? " switch" : "") + " ->";
        for (const CallEdge& e : node.Out)
            t += " " + std::to_string(e.Target) + ":" + std::to_string(static_cast<int>(e.Kind));
        const CallDepth& d = a.Depths[n];
        // The three flags follow the level count without a blank, so 3 levels with only AtLeast
        // set reads "depth 3100".
        t += " depth " + std::to_string(d.Levels) + std::to_string(d.AtLeast) +
             std::to_string(d.Unbounded) + std::to_string(d.Unknown) + " dom " +
             std::to_string(a.Dominator[n]) + " kept " + std::to_string(a.Retained[n]) + "\n";
    }
    for (const CallEntry& e : a.Entries)
        t += "entry " + std::to_string(e.Node) + " " + std::string(EntryKindName(e.Kind)) + "\n";
    for (const IndirectSite& s : a.Indirect)
        t += "indirect " + std::to_string(s.Node) + " " + std::to_string(s.ListingLine) + "\n";
    for (const auto& cycle : a.Cycles) {
        t += "cycle";
        for (std::uint32_t n : cycle)
            t += " " + std::to_string(n);
        t += "\n";
    }
    for (const SourceLineSize& l : a.Lines)
        t += l.File + ":" + std::to_string(l.Line) + " " + std::to_string(l.Size) + " " + l.Text +
             "\n";
    for (std::uint64_t size : a.NoLine)
        t += "no line " + std::to_string(size) + "\n";
    return t + "root " + std::to_string(a.RootRetained) + "\n";
}

ProjectResult run(const std::string& project) {
    return RunProject(project, RunRam::Analyze, RunCalls::Analyze);
}

// The projects lie exactly one folder below calls or ram. A plain file directly in either of them
// would make the inner directory_iterator throw.
std::vector<std::string> fixtures() {
    std::vector<std::string> found;
    for (const char* folder : {"tests/fixtures/calls", "tests/fixtures/ram"})
        for (const auto& family : std::filesystem::directory_iterator(source + "/" + folder))
            for (const auto& file : std::filesystem::directory_iterator(family.path()))
                if (file.path().extension() == ".zcp")
                    found.push_back(file.path().string());
    // Directory iteration has no specified order; sorting makes every run visit the projects in
    // the same sequence.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(AnalysisParts, ManyPartsAndPlainKernelsGiveTheOnePartResults) {
    const std::vector<std::string> projects = fixtures();
    // Without a lower bound, an empty or half-found fixture list would let the loop pass while
    // testing little or nothing.
    ASSERT_GE(projects.size(), 14u);
    for (const std::string& project : projects) {
        SCOPED_TRACE(project);
        const ProjectResult whole = run(project);
        // The baseline must hold real data. Two runs that failed in the same way would also have
        // equal descriptions, and the comparisons below would then prove nothing.
        ASSERT_TRUE(whole.Calls) << whole.CallsError;
        ASSERT_TRUE(whole.RamAnalyzed);
        ASSERT_GT(whole.Calls->Nodes.size(), 0u);
        const std::string expected = describe(whole);
        {
            // The inner block ends the life of tiny before the next variant starts, so each
            // variant changes one thing against the baseline.
            ScopedTuning tiny(ScopedTuning::Tiny());
            EXPECT_EQ(describe(run(project)), expected) << "in parts";
        }
        {
            bytescan::RunScalar(bytescan::AllKernels);
            // The text is taken while the plain kernels are selected and compared only after they
            // are switched back, so the selection does not reach the next variant.
            const std::string plain = describe(run(project));
            bytescan::RunScalar(0);
            EXPECT_EQ(plain, expected) << "plain kernels";
        }
        {
            // No trick at all: every size off, nothing asked for ahead.
            Tuning off;
            off.SplitInPartsBytes = off.SplitWhileReadingBytes = off.SiftInTwoLines = NoTrick;
            off.CallsReadInTwoLines = off.CallsEdgesInTwoLines = NoTrick;
            off.LargeBufferBytes = NoTrick;
            // These two are distances and not size limits, so 0 turns them off where the fields
            // above need NoTrick.
            off.PrefetchItemsAhead = off.PrefetchLinesAhead = 0;
            ScopedTuning none(off);
            EXPECT_EQ(describe(run(project)), expected) << "no tricks";
        }
    }
}

// A part that fails, even for want of memory, fails the call once every
// part has ended: the first failure in part order reaches the caller.
TEST(AnalysisParts, AFailingPartReachesTheCaller) {
    // The first, a middle and the last of the four parts fail in turn, so the outcome cannot
    // depend on where the failure sits.
    for (std::size_t failing : {0u, 1u, 3u}) {
        std::atomic<int> ended{0};
        EXPECT_THROW(parallel::ForEachPart(4,
                                           [&](std::size_t part) {
                                               if (part == failing)
                                                   throw std::bad_alloc();
                                               // Parts may run at the same time, hence the atomic
                                               // counter.
                                               ++ended;
                                           }),
                     std::bad_alloc)
            << failing;
        // Four parts less the failing one leave 3. Reading the count right after the throw shows
        // that the call waited for the others and did not abandon them at the first failure.
        EXPECT_EQ(ended.load(), 3) << failing;
    }
    bool firstRan = false;
    EXPECT_THROW(parallel::Both([&] { firstRan = true; },
                                [] { throw std::length_error("the second half"); }),
                 std::length_error);
    // The first half has to run although the second throws. A plain bool is enough because it is
    // read only after Both has ended.
    EXPECT_TRUE(firstRan);
}
