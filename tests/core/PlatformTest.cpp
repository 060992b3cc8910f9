// What the two implementations of the system interface (Os.h) must both do:
// the same files found under any name, and text with the system's line ends.

#include "platform/core/LargeVector.h"
#include "platform/core/Os.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "project/ProjectFiles.h"
#include "report/ReportTool.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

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
