// What the two implementations of the system interface (Os.h) must both do:
// the same files found under any name, and text with the system's line ends.

#include "platform/core/LargeVector.h"
#include "platform/core/Os.h"
#include "platform/core/Parallel.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "project/ProjectFiles.h"
#include "report/ReportTool.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {
const std::string sample = std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor";
const bool windows = PathDelim == '\\';

std::string reportOf(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(RunReportTool(args, out, err), 0) << err.str();
    return out.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

TEST(LineEnds, LoneLineFeedsBecomeTheGivenBreak) {
    const struct {
        std::string text, crlf;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\n", "a\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"}, // CSV rows keep their CR LF, not CR CR LF
        {"a\rb\n", "a\rb\r\n"},     // a lone CR is no line end here
        {"\r", "\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithLineBreaks(c.text, "\r\n"), c.crlf) << testing::PrintToString(c.text);
        EXPECT_EQ(WithLineBreaks(c.text, "\n"), c.text) << testing::PrintToString(c.text);
        EXPECT_EQ(WithNativeLineEnds(c.text), windows ? c.crlf : c.text)
            << testing::PrintToString(c.text);
    }
}

// A report written to a file reads as text on the system it was made on.
TEST(LineEnds, AReportWrittenToAFileHasTheSystemsLineEnds) {
    ScratchDir dir;
    for (const char* format : {"text", "csv", "json", "markdown"}) {
        const std::string shown = reportOf({sample + ".mcpds", "--format", format});
        const std::string path = dir.File(std::string("rom.") + format);
        reportOf({sample + ".mcpds", "--format", format, "--output", path});
        EXPECT_EQ(ReadFile(path), WithNativeLineEnds(shown)) << format;
        EXPECT_EQ(ReadFile(path).find("\r\r"), std::string::npos) << format;
    }
}

// Blanks, letters beyond ASCII and beyond any ANSI code page, and on Windows
// backslashes and a drive letter (the scratch folder's): the project is found
// and reported as under a plain name, and written files get the same names.
TEST(FileNames, AnyNameTheSystemCanHold) {
    ScratchDir dir;
    const std::string folder = dir.File("My Projects \xC3\x84\xCE\x94"); // "Ä" and Greek "Δ"
    std::filesystem::create_directory(std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size())));
    const std::string name = "F\xC3\xB6rderband \xCE\x94"; // "Förderband Δ"
    const std::string project = folder + PathDelim + name;
    for (const char* ext : {".mcpds", ".lst", ".log"})
        WriteFile(project + ext, ReadFile(sample + ext));

    EXPECT_TRUE(FileExists(project + ".mcpds"));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_FALSE(FileExists(folder)) << "a folder is no file";
    // The name's bytes as they are: no re-encoding of the text.
    const std::string expected = replaced(reportOf({sample + ".mcpds", "--encoding", "cp1252"}),
                                          "\"Conveyor\"", "\"" + name + "\"");
    EXPECT_EQ(reportOf({project + ".mcpds", "--encoding", "cp1252"}), expected);

    const std::string output = folder + PathDelim + "R\xC3\xB6m \xCE\x94.txt";
    reportOf({project + ".mcpds", "--encoding", "cp1252", "--output", output});
    EXPECT_EQ(ReadFile(output), WithNativeLineEnds(expected));
    EXPECT_EQ(ReadWholeFile(output), WithNativeLineEnds(expected));
}

TEST(ProgramFile, NamesTheRunningProgram) {
    const std::string path = ProgramFilePath();
    EXPECT_EQ(ChangeFileExt(ExtractFileName(path), ""), "zelmora_core_tests") << path;
    EXPECT_EQ(ExtractFileExt(path), windows ? ".exe" : "") << path;
    EXPECT_TRUE(FileExists(path)) << path;
}

TEST(Worker, RunsBesideTheCallerAndIsWaitedFor) {
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    {
        os::Worker worker([&] {
            while (!release) {
            }
            ran = 1;
        });
        EXPECT_FALSE(worker.WaitFor(10)); // held until the caller lets it go
        release = true;
        while (!worker.WaitFor(5)) {
        }
        EXPECT_EQ(ran, 1);
    }
    {
        os::Worker worker([&] { ran = 2; });
    } // never waited for: the end of its scope waits
    EXPECT_EQ(ran, 2);
}

namespace {
// Waits, without the threads MinGW's runtime lacks, until done or for ms.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
        if (std::chrono::steady_clock::now() > until)
            return false;
    return true;
}
} // namespace

// Every part runs once, all of them at once: each waits until every other
// has begun, which parts run in turn would never see.
TEST(Parallel, EveryPartRunsOnceBesideTheOthers) {
    for (const std::size_t parts : {0, 1, 2, 3, 8}) {
        std::vector<std::atomic<int>> runs(parts);
        std::atomic<std::size_t> begun{0};
        std::atomic<bool> allBesideEachOther{true};
        parallel::ForEachPart(parts, [&](std::size_t part) {
            ++runs[part];
            ++begun;
            if (!waitUntil([&] { return begun == parts; }))
                allBesideEachOther = false;
        });
        for (std::size_t part = 0; part < parts; ++part)
            EXPECT_EQ(runs[part], 1) << parts << " parts, part " << part;
        EXPECT_TRUE(allBesideEachOther) << parts << " parts";
    }
    std::atomic<int> both{0};
    parallel::Both([&] { both += 1; }, [&] { both += 10; });
    EXPECT_EQ(both, 11);
}

// What a part throws reaches the caller, the first failure in part order,
// only once every part has ended: a part still at work when another failed
// goes on to its end, and nothing of the call is left running.
TEST(Parallel, AFailureReachesTheCallerAfterEveryPartEnded) {
    const struct {
        std::vector<std::size_t> failing; // in the order they fail
        bool outOfMemory;
        std::size_t reported;
    } cases[] = {
        {{0}, false, 0},    // the caller's own part, at once
        {{2}, false, 2},    // a part on a worker
        {{0}, true, 0},     // memory: a bad_alloc, which no thread may swallow
        {{3}, true, 3},     //
        {{2, 1}, false, 1}, // the first in part order, not in time
    };
    constexpr std::size_t parts = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.failing) + (c.outOfMemory ? " bad_alloc" : ""));
        std::vector<std::atomic<bool>> ended(parts);
        std::atomic<std::size_t> failures{0};
        try {
            parallel::ForEachPart(parts, [&](std::size_t part) {
                const auto at = std::find(c.failing.begin(), c.failing.end(), part);
                if (at == c.failing.end()) {
                    // Still at work long after the failures.
                    waitUntil([&] { return failures == c.failing.size(); });
                    waitUntil([] { return false; }, 30);
                    ended[part] = true;
                    return;
                }
                // Each fails in its turn.
                const auto turn = static_cast<std::size_t>(at - c.failing.begin());
                waitUntil([&] { return failures == turn; });
                ended[part] = true;
                ++failures;
                if (c.outOfMemory)
                    throw std::bad_alloc();
                throw std::runtime_error(std::to_string(part));
            });
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(c.outOfMemory);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.outOfMemory);
            EXPECT_EQ(error.what(), std::to_string(c.reported));
        }
        for (std::size_t part = 0; part < parts; ++part)
            EXPECT_TRUE(ended[part]) << "part " << part;
    }
}

// The caller's thread pumps while it waits for the others, and only then; a
// pump that fails is not run again, and its failure comes after the parts'.
TEST(Parallel, PumpRunsWhileTheCallerWaits) {
    std::atomic<int> pumps{0};
    std::atomic<bool> ownPartDone{false};
    std::atomic<bool> pumpedEarly{false};
    std::atomic<bool> sawPumps{false};
    parallel::ForEachPart(
        2,
        [&](std::size_t part) {
            if (part == 0) {
                ownPartDone = true;
                return;
            }
            sawPumps = waitUntil([&] { return pumps >= 3; });
        },
        [&] {
            if (!ownPartDone)
                pumpedEarly = true;
            ++pumps;
        });
    EXPECT_TRUE(sawPumps) << "the other part waited for pumps that never came";
    EXPECT_FALSE(pumpedEarly) << "pumped while the caller's own part ran";

    for (const bool partFails : {false, true}) {
        std::atomic<int> failingPumps{0};
        std::atomic<bool> otherEnded{false};
        try {
            parallel::ForEachPart(
                2,
                [&](std::size_t part) {
                    if (part == 0)
                        return;
                    waitUntil([&] { return failingPumps > 0; });
                    waitUntil([] { return false; }, 30); // waited for all the same
                    otherEnded = true;
                    if (partFails)
                        throw std::runtime_error("part");
                },
                [&] {
                    ++failingPumps;
                    throw std::runtime_error("pump");
                });
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), partFails ? "part" : "pump");
        }
        EXPECT_EQ(failingPumps, 1);
        EXPECT_TRUE(otherEnded);
    }
}

// A large table keeps the way its memory was had, from the heap or pages of
// its own, when the heap turns to large pages while it lives and when tables
// of both ways trade their memory.
TEST(LargeVector, EachTableGivesItsMemoryBackItsOwnWay) {
    const std::size_t large = 3 * LargePageSize / sizeof(std::uint32_t);
    LargeVector<std::uint32_t> before(large, 1);
    os::PreferLargePages(std::size_t{64} << 20); // may turn the heap to large pages
    LargeVector<std::uint32_t> after(large, 2);
    LargeVector<std::uint32_t> copy = before;
    copy = after;
    std::swap(before, after);
    EXPECT_EQ(before.back(), 2u);
    EXPECT_EQ(after.back(), 1u);
    after = std::move(copy);
    EXPECT_EQ(after.back(), 2u);
    before.resize(2 * large, 3); // a new block, the old one given back
    EXPECT_EQ(before.back(), 3u);
}
