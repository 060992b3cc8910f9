/*
 * Checks how a project is found and its files are read: the path is cut from the command line, the
 * project file gives device and source extension, the log gives the size unit, and the listing is
 * loaded line by line. Content cases are written to a scratch folder and read back through the
 * real readers. Failures come in two ways that callers must tell apart: LoadListing returns false
 * and leaves the caller's lines alone, while the other readers throw EInOutError for a file they
 * refuse.
 */
#include "project/ProjectFiles.h"
#include "platform/core/FileSystem.h"
#include "platform/core/SysUtils.h"
#include "testkit/Scratch.h"

#include "platform/core/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

// A quoted program path ends at its closing quote, an unquoted one at the first blank. So
// C:\Program Files\Zelmora.exe without quotes is cut inside the folder name and the result starts
// with "Files\". Quotes around the remaining path are stripped, however many, but inner ones stay,
// as in a "b" c.
TEST(ProjectPath, FromTheWholeCommandLine) {
    const struct {
        std::string commandLine, path;
    } cases[] = {
        {"\"C:\\Tools\\Zelmora.exe\" \"C:\\My Projects\\Motor.mcppi\"",
         "C:\\My Projects\\Motor.mcppi"},
        {"zelmora project.mcppi", "project.mcppi"},
        {"C:\\Program Files\\Zelmora.exe x.mcppi", "Files\\Zelmora.exe x.mcppi"},
        {"zelmora", "zelmora"}, // no quote and no blank: the program's path is the project path
        {"\"zelmora\" C:\\My Projects\\Motor.mcppi", "C:\\My Projects\\Motor.mcppi"},
        {"\"zelmora\"", ""},
        {"\"zelmora\"   \t ", ""},
        {"\"zelmora\" \"\"\"x.mcppi\"\"", "x.mcppi"},
        {"\"zelmora\" a \"b\" c", "a \"b\" c"},
        {"\"unclosed program path x.mcppi", "unclosed program path x.mcppi"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectPathFromCommandLine(c.commandLine), c.path) << c.commandLine;
}

// Section headers play no part: the first File0 line with an extension wins, even under
// [OPENED_FILES]. An empty Name= is passed over and the search goes on. In "XName=P24F" the sixth
// character is the equals sign, which is why the device becomes "=P24F". A device name is cut at
// 255 characters.
TEST(ProjectFile, FirstUsableNameAndFile0Lines) {
    const struct {
        std::string content, device, ext;
    } cases[] = {
        {"[DEVICE]\r\nName=P33FJ32MC202\r\n[FILES]\r\nFile0=ADC_DAC.c\r\nCount=1\r\n",
         "P33FJ32MC202", ".c"},
        {"Name=P18F4520\nName=P33X\n", "P18F4520", ""},
        {"Name=\nXName=P24F\n", "=P24F", ""}, // copied from position 6 whatever precedes "Name="
        {"name=P18\nNAME=P18\n", "", ""},     // case-sensitive
        {"File0=src\\old.dir\\Main\nFile0=Main.mpas\n", "", ".mpas"},
        {"File0=C:Main\nFile0=..\\Main.mbas\n", "", ".mbas"},
        {"[OPENED_FILES]\nFile0=Motor.c\n[FILES]\nFile0=Main.mpas\n", "", ".c"},
        {"Name=" + std::string(300, 'D') + "\n", std::string(255, 'D'), ""},
        {"", "", ""},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.File("p.mcppi"), c.content);
        // The stale values show that the reader clears both results itself, also when the file has
        // no line for them.
        std::string device = "stale", ext = "stale";
        ReadProjectFile(dir.File("p.mcppi"), device, ext);
        EXPECT_EQ(device, c.device) << c.content;
        EXPECT_EQ(ext, c.ext) << c.content;
    }
}

TEST(ProjectFile, MissingFileRaisesFileNotFound) {
    std::string device, ext;
    try {
        ReadProjectFile("no such project.mcppi", device, ext);
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
}

// Both kinds of slash separate folders on every system, and only the last part loses its
// extension, so the dot in my.proj does no harm.
TEST(ProjectFile, NameForCaptionAndReports) {
    EXPECT_EQ(ProjectNameOf("C:\\Work\\Motor.lst"), "Motor");
    EXPECT_EQ(ProjectNameOf("/home/u/my.proj/Motor.lst"), "Motor");
    EXPECT_EQ(ProjectNameOf("Motor"), "Motor");
    EXPECT_EQ(ProjectNameOf(""), "");
}

// No value means that there is no used-ROM line or no log at all. Once such a line is found the
// search stops there, and parentheses that are missing or in the wrong order give the fallback
// text, even if a later line would be well formed. An empty pair gives an empty unit.
TEST(LogFile, SizeUnitOfTheFirstUsedRomLine) {
    const struct {
        std::string log;
        std::optional<std::string> unit;
    } cases[] = {
        {"0 1 compiler.exe -p\r\nhint: 0\t1144\tUsed ROM (bytes): 7241 (32%)  Free ROM (bytes): "
         "15287 "
         "(68%)\tUsed ROM (bytes): 7241 (32%)\r\n",
         "BYTES"},
        {"used rom (program words): 7241 (32%)\n", "PROGRAM WORDS"},
        {"USED ROM )x( (bytes)\n", "Unknown (no logfile)"},
        {"USED ROM no parentheses\nUSED ROM (bytes)\n", "Unknown (no logfile)"},
        {"USED ROM (\n", "Unknown (no logfile)"},
        {"USED ROM ()\n", ""},
        {"(bytes) before it: Used ROM 12\n", "BYTES"}, // the first "(" of the whole line
        {"Used RAM (bytes): 4\nno rom line\n", std::nullopt},
        {"", std::nullopt},
        {"x\rUSED ROM (a)\n", "A"}, // a lone CR does not end a log line
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.File("p.log"), c.log);
        EXPECT_EQ(ReadLogSizeUnit(dir.File("p.log")), c.unit) << c.log;
    }
    EXPECT_EQ(ReadLogSizeUnit(dir.File("missing.log")), std::nullopt);
}

TEST(LogFile, PositionsBeyond65535AreRangeErrors) {
    ScratchDir dir;
    // Positions count from 1: after 65535 characters the phrase starts at 65536 and is out of
    // range, after 65534 it starts at 65535 and is still accepted. The limit holds for the
    // parenthesis too, which the third log pushes beyond it.
    const std::string pad(65535, 'x');
    WriteFile(dir.File("a.log"), pad + "USED ROM (bytes)\n");
    EXPECT_THROW(ReadLogSizeUnit(dir.File("a.log")), ERangeError);
    WriteFile(dir.File("b.log"), std::string(65534, 'x') + "USED ROM\n");
    EXPECT_EQ(ReadLogSizeUnit(dir.File("b.log")), "Unknown (no logfile)");
    WriteFile(dir.File("c.log"), "USED ROM " + pad + "(bytes)\n");
    EXPECT_THROW(ReadLogSizeUnit(dir.File("c.log")), ERangeError);
}

TEST(Listing, LoadsWholeAndRefusesWhatIsNoReadableFile) {
    ScratchDir dir;
    WriteFile(dir.File("a.lst"), "one\r\ntwo\r\n");
    TStringList lines;
    ASSERT_TRUE(LoadListing(dir.File("a.lst"), lines));
    EXPECT_EQ(lines.Items(), (std::vector<std::string>{"one", "two"}));

    EXPECT_FALSE(LoadListing(dir.File("missing.lst"), lines));
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.lst")));
    EXPECT_FALSE(LoadListing(dir.File("folder.lst"), lines));
    EXPECT_FALSE(LoadListing(dir.Pipe("pipe.lst"), lines));
    EXPECT_EQ(lines.Count(), 2) << "a failed load keeps the earlier lines";

#ifndef _WIN32 // file permissions
    // Mode 0600 shuts out other users only, so the load has to run without the rights of the
    // file's owner or of root. The outcome comes back as text to be compared here.
    WriteFile(dir.File("secret.lst"), "x\n");
    ::chmod(dir.File("secret.lst").c_str(), 0600);
    EXPECT_EQ(RunUnprivileged([&] {
                  TStringList mine;
                  return std::string(LoadListing(dir.File("secret.lst"), mine) ? "read"
                                                                               : "refused");
              }),
              "refused");
#endif
}

TEST(Listing, HeldOpenForWritingByAnotherProcessIsRefused) {
    ScratchDir dir;
    const std::string path = dir.File("busy.lst");
    WriteFile(path, "partial\n");
    TStringList lines;
    {
        // The inner scope matters: the writer must be gone before the same path is loaded again
        // below.
        HeldOpenForWriting compiler(path);
        ASSERT_TRUE(compiler.Holding());
        EXPECT_FALSE(LoadListing(path, lines));
    }
    EXPECT_TRUE(LoadListing(path, lines)) << "readable again once the writer is done";
    EXPECT_EQ(lines.Count(), 1);
    TTextReader reader(path);
    EXPECT_TRUE(LoadListing(path, lines)) << "another reader is no writer";
}

// What is no regular file, directly or through a link, or is larger than the
// program can hold, is refused by every reader at once: never opened and read
// until the memory runs out.
TEST(ProjectFiles, EveryReaderRefusesWhatIsNoReadableFile) {
    ScratchDir dir;
#ifdef _WIN32
    const std::string devices[] = {"\\\\.\\NUL", dir.Device("zero.mcppi"), dir.Pipe("pipe.log")};
#else
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
    // The link's target is relative and is resolved from the link's own folder, so it meets the
    // pipe made just above.
    ASSERT_EQ(::symlink("pipe", dir.File("pipe.log").c_str()), 0);
    const std::string devices[] = {"/dev/zero", dir.Device("zero.mcppi"), dir.File("pipe.log")};
#endif
    const std::string huge = dir.File("huge.lst"); // sparse: takes no disk space
    WriteFile(huge, "");
    // One byte over the limit, so the case also pins down that the limit itself is the largest
    // size allowed.
    std::filesystem::resize_file(huge, MaxReadableFileSize + 1);
    const std::string denied = "File access denied";
    const struct {
        std::string path, error;
    } cases[] = {
        {devices[0], denied},
        {devices[1], denied},
        {devices[2], denied},
        {huge, "File \"" + huge + "\" is too large to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::function<void()> readers[] = {
            [&] {
                std::string device, ext;
                ReadProjectFile(c.path, device, ext);
            },
            [&] { ReadLogSizeUnit(c.path); },
            [&] { ReadWholeFile(c.path); },
        };
        for (const auto& read : readers) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const EInOutError& error) {
                EXPECT_EQ(error.what(), c.error);
            }
        }
        // The list starts with a line of its own, since an empty one could not show whether a
        // refused load had cleared it.
        TStringList lines{"earlier"};
        EXPECT_FALSE(LoadListing(c.path, lines));
        EXPECT_EQ(lines.Items(), std::vector<std::string>{"earlier"});
    }
}
