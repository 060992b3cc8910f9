/*
 * Pins down how TIniFile reads and rewrites settings files: defaults for what is absent, edits
 * that keep the surrounding bytes, and refusals that leave the file as it was. Each test works in
 * a ScratchDir of its own and mostly compares the raw bytes on disk, since a value that reads back
 * well says nothing about the rest of the file. Counting the folder's entries shows whether
 * temporary and lock files are gone. The later tests stage devices, a held lock, competing writers
 * and leftovers of killed ones, with separate set-ups for Windows and POSIX where the systems
 * differ.
 */
#include "platform/core/FileSystem.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#ifdef _WIN32
#include <thread>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
// Counts every entry directly in the folder, hidden files and subfolders included, so a leftover
// temporary or lock file raises the number.
int filesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}
} // namespace

TEST(IniFile, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite) {
    ScratchDir dir;
    TIniFile ini(dir.File("zelmora.ini"));
    EXPECT_EQ(ini.ReadString("ModuleOrder", "Index", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", 7), 7);
    EXPECT_FALSE(EntryExists(dir.File("zelmora.ini")));

    // The third write finds the entry of the first and replaces its value in place, so Index
    // stands once, in its old position. A file made from nothing gets CRLF line ends.
    ini.WriteInteger("ModuleOrder", "Index", 1);
    ini.WriteInteger("FunctionOrder", "Index", 3);
    ini.WriteInteger("ModuleOrder", "Index", 0);
    EXPECT_EQ(ReadFile(dir.File("zelmora.ini")),
              "[ModuleOrder]\r\nIndex=0\r\n[FunctionOrder]\r\nIndex=3\r\n");
    EXPECT_EQ(filesIn(dir.Path()), 1) << "no temporary file is left behind";
}

TEST(IniFile, ValueForms) {
    ScratchDir dir;
    WriteFile(dir.File("a.ini"), "[S]\n"
                                 "dq=\"quoted value\"\n"
                                 "sq='it''s'\n"
                                 "half=\"open\n"
                                 "mixed=\"a'\n"
                                 "spaced =   inner  blanks   \n"
                                 "bool=2\n"
                                 "zero=0\n"
                                 "hex=$10\n"
                                 "junk=12abc\n"
                                 "empty=\n");
    TIniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadString("S", "dq", ""), "quoted value");
    // Only the outer pair of quotes goes; the doubled quote inside is not reduced to one. A quote
    // without an equal partner at the other end stays, as the next two checks show.
    EXPECT_EQ(ini.ReadString("S", "sq", ""), "it''s");
    EXPECT_EQ(ini.ReadString("S", "half", ""), "\"open");
    EXPECT_EQ(ini.ReadString("S", "mixed", ""), "\"a'");
    EXPECT_EQ(ini.ReadString("S", "spaced", ""), "inner  blanks");
    // A key that is present but empty counts as a string, so the default is not used. As a number
    // the same entry has no value, and ReadInteger below falls back to 5.
    EXPECT_EQ(ini.ReadString("S", "empty", "x"), "");
    // Any number but zero should read as true, hence the 2.
    EXPECT_TRUE(ini.ReadBool("S", "bool", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
    // The $ prefix marks hexadecimal, so $10 is 16.
    EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 16);
    // Digits followed by letters give the default, not the 12 at the front.
    EXPECT_EQ(ini.ReadInteger("S", "junk", -4), -4);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 5), 5);
}

TEST(IniFile, NamesMatchWithoutRegardToCase) {
    ScratchDir dir;
    TIniFile ini(dir.File("a.ini"));
    ini.WriteString("ModuleOrder", "Index", "1");
    EXPECT_EQ(ini.ReadString("MODULEORDER", "index", ""), "1");
    // The second write must find the entry despite the other spelling. The names in the file keep
    // the case in which they were first written.
    ini.WriteString("moduleorder", "INDEX", "2");
    EXPECT_EQ(ReadFile(dir.File("a.ini")), "[ModuleOrder]\r\nIndex=2\r\n");
}

// A file written by hand or by another tool keeps every other byte.
TEST(IniFile, WriteKeepsOtherSectionsCommentsAndLineEnds) {
    ScratchDir dir;
    const std::string before = "; Zelmora settings\r\n"
                               "[Window]\r\n"
                               "Left=10\r\n"
                               "\r\n"
                               "[ModuleOrder]\r\n"
                               "  Index = 0\r\n"
                               "Other=x\r\n"
                               "\r\n"
                               "; trailing comment\r\n"
                               "[FunctionOrder]\r\n"
                               "Width=3";
    WriteFile(dir.File("a.ini"), before);
    TIniFile ini(dir.File("a.ini"));
    ini.WriteInteger("ModuleOrder", "Index", 1);
    ini.WriteInteger("FunctionOrder", "Index", 4);
    ini.WriteString("Window", "Top", "5");
    ini.WriteString("New", "Key", "v");
    // Everything up to the equals sign is kept and what follows is replaced, so "  Index = 0"
    // becomes "  Index =1". A new key goes after the last entry of its section, before the blank
    // line. Width=3 had no line end and receives one before Index=4 is added, or the two would run
    // together.
    EXPECT_EQ(ReadFile(dir.File("a.ini")), "; Zelmora settings\r\n"
                                           "[Window]\r\n"
                                           "Left=10\r\n"
                                           "Top=5\r\n"
                                           "\r\n"
                                           "[ModuleOrder]\r\n"
                                           "  Index =1\r\n"
                                           "Other=x\r\n"
                                           "\r\n"
                                           "; trailing comment\r\n"
                                           "[FunctionOrder]\r\n"
                                           "Width=3\r\n"
                                           "Index=4\r\n"
                                           "[New]\r\n"
                                           "Key=v\r\n");
    EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", -1), 1);
}

TEST(IniFile, GarbageDuplicatesAndNoFinalLineEndReadWithoutError) {
    ScratchDir dir;
    std::string garbage = "\xff\xfe garbage \x01\x02 no equals sign\n"
                          "=value without key\n"
                          "[unclosed section\n"
                          "[ModuleOrder]\n"
                          "Index=2\n"
                          "[ModuleOrder]\n"
                          "Index=9\n"
                          "[FunctionOrder]\n"
                          "Index=3";
    // No line end comes before these letters, so they belong to the value: the last line reads
    // Index=3zzz and so on. That is no number, which is why FunctionOrder gives the default -1
    // below.
    garbage += std::string(1 << 20, 'z'); // a very long last line
    WriteFile(dir.File("a.ini"), garbage);
    TIniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", -1), 2); // the first section counts
    EXPECT_EQ(ini.ReadInteger("FunctionOrder", "Index", -1), -1);

    ini.WriteInteger("ModuleOrder", "Index", 1);
    std::string after = ReadFile(dir.File("a.ini"));
    // Index goes from 2 to 1 in the first ModuleOrder while the second keeps its 9. One digit
    // replaces one digit, so the size of the file must not change either; a line end added to the
    // last line would show there.
    EXPECT_NE(after.find("[ModuleOrder]\nIndex=1\n[ModuleOrder]\nIndex=9\n"), std::string::npos);
    EXPECT_EQ(after.size(), garbage.size()) << "only the one value changed";
}

TEST(IniFile, UnwritableFolderRaisesAndKeepsTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's write permission is POSIX's";
#else
    ScratchDir dir;
    const std::string folder = dir.File("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The file itself may be written by anyone and only its folder is closed. What fails is
    // therefore creating another file beside it, which a replacement by renaming needs.
    const std::string path = folder + "/zelmora.ini";
    WriteFile(path, "[ModuleOrder]\r\nIndex=1\r\n");
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);

    // Permission bits do not hold back the superuser, so the write has to run without those
    // rights. The result comes back as a string: "written" on success, or the exception's message
    // after a "!".
    std::string outcome = RunUnprivileged([&] {
        TIniFile ini(path);
        ini.WriteInteger("ModuleOrder", "Index", 0);
        return std::string("written");
    });
    EXPECT_EQ(outcome, "!Unable to write to " + path);
    EXPECT_EQ(ReadFile(path), "[ModuleOrder]\r\nIndex=1\r\n");
    EXPECT_EQ(filesIn(folder), 1);
#endif
}

TEST(IniFile, ReadOnlyFileStaysUnchanged) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    WriteFile(path, "[ModuleOrder]\nIndex=1\n");
    // On Windows the read-only attribute.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TIniFile ini(path);
    // The folder is still writable, so renaming a new file over this one would be possible. The
    // write has to heed the file's own permissions and report failure.
    try {
        ini.WriteInteger("ModuleOrder", "Index", 0);
        FAIL();
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadFile(path), "[ModuleOrder]\nIndex=1\n");
}

TEST(IniFile, WritesThroughASymbolicLinkAndRefusesBrokenStructure) {
    ScratchDir dir;
    WriteFile(dir.File("real.ini"), "[A]\nk=1\n");
    std::error_code linked;
    // The target is relative and is resolved from the link's folder, so it means the real.ini
    // beside it.
    fs::create_symlink("real.ini", dir.File("link.ini"), linked);
#ifdef _WIN32
    if (linked)
        GTEST_SKIP() << "no symbolic link can be made here";
#endif
    ASSERT_FALSE(linked);
    TIniFile ini(dir.File("link.ini"));
    ini.WriteString("A", "k", "2");
    EXPECT_EQ(ReadFile(dir.File("real.ini")), "[A]\nk=2\n");
    // Renaming a temporary file over the link's name would turn the link into a regular file and
    // leave real.ini with the old value.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.ini")));

    // A line feed in the value would split the entry in two, and a bracket in the section's name
    // would end its header early. Both must be refused before anything is written.
    EXPECT_THROW(ini.WriteString("A", "k", "two\nlines"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A]", "k", "v"), EIniFileException);
    EXPECT_EQ(ReadFile(dir.File("real.ini")), "[A]\nk=2\n");
}

TEST(IniFile, FolderInPlaceOfTheFile) {
    ScratchDir dir;
    ASSERT_TRUE(fs::create_directory(dir.File("zelmora.ini")));
    TIniFile ini(dir.File("zelmora.ini"));
    // A folder at the path reads like a missing file, but writing to it is an error.
    EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", 0), 0);
    EXPECT_THROW(ini.WriteInteger("ModuleOrder", "Index", 1), EIniFileException);
}

// A name the read would trim or take for a comment or a header could never be
// read back, and each later write would add it once more: such writes are refused.
TEST(IniFile, WritesOnlyNamesThatReadBack) {
    ScratchDir dir;
    const std::string path = dir.File("a.ini");
    const std::string before = "[S]\r\nk=1\r\n";
    // Blanks, tabs and control characters such as 0x1c are refused at either end of a name. A key
    // that starts with ";" or "[" would read as a comment or a header.
    const struct {
        std::string section, key;
    } refused[] = {
        {"S ", "k"}, {" S", "k"}, {"S\t", "k"},   {"S", "k "},   {"S", "\x1ck"},
        {"S", ";k"}, {"S", "[k"}, {"\x1c", "k2"}, {"S", "\x01"},
    };
    for (const auto& c : refused) {
        // Each round starts from the same bytes, so one case cannot hide the effect of another.
        WriteFile(path, before);
        TIniFile ini(path);
        EXPECT_THROW(ini.WriteString(c.section, c.key, "v"), EIniFileException)
            << "[" << c.section << "] " << c.key;
        EXPECT_EQ(ReadFile(path), before) << "[" << c.section << "] " << c.key;
    }

    // The same characters do no harm in other places, and an empty key or section can be found
    // again, so the check must not be made stricter than this.
    const struct {
        std::string section, key;
    } accepted[] = {
        {"S", ""}, {"", "k"}, {"a[b", "k]"}, {"S", "k;"}, {"S", "k[x]"}, {"a b", "c d"},
    };
    for (const auto& c : accepted) {
        WriteFile(path, before);
        TIniFile ini(path);
        // The read strips the outer blanks and then the quotes, so " 'v' " comes back as v.
        ini.WriteString(c.section, c.key, " 'v' ");
        EXPECT_EQ(ini.ReadString(c.section, c.key, "absent"), "v")
            << "[" << c.section << "] " << c.key;
        EXPECT_EQ(ini.ReadString("S", "k", ""), "1") << "the other entry stays";
    }
}

// A settings file that is (or links to) a device or a FIFO is never read
// without end nor replaced: reads give the defaults, a write fails and
// leaves it as it was.
TEST(IniFile, NoRegularFileIsNeitherReadNorReplaced) {
    ScratchDir dir;
#ifdef _WIN32
    // NUL and a named pipe stand outside the folder.
    const std::vector<std::string> paths = {dir.Device("zero"), dir.Pipe("pipe.ini")};
    const int entries = 0;
#else
    // A twin of /dev/zero, so that nothing outside the scratch folder is at stake.
    if (::mknod(dir.File("zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0)
        GTEST_SKIP() << "making a device needs the superuser";
    // Reaches the device through a link, so a check that looks only at the entry itself would miss
    // it.
    ASSERT_EQ(::symlink("zero", dir.File("link.ini").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe.ini").c_str(), 0644), 0);
    const std::vector<std::string> paths = {dir.File("zero"), dir.File("link.ini"),
                                            dir.File("pipe.ini")};
    const int entries = 3;
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
#ifndef _WIN32
        // lstat describes the link and not its target, so a link replaced by a regular file shows
        // as a changed mode.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
#endif
        TIniFile ini(path);
        // Opening a FIFO for reading normally waits for a writer, and the zero device has no end:
        // without a check of the file's type this call would never return.
        EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", 7), 7);
        try {
            ini.WriteInteger("ModuleOrder", "Index", 1);
            ADD_FAILURE() << "written";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(error.Message(), "Unable to write to " + path);
        }
        // The function for replacing a file must refuse such a path when called directly too, not
        // only by way of TIniFile.
        EXPECT_FALSE(WriteFileAtomically(path, "[ModuleOrder]\nIndex=1\n"));
#ifndef _WIN32
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
#endif
    }
    // The count covers just what the test itself put into the folder: three entries on POSIX, none
    // on Windows, where both paths lie elsewhere.
    EXPECT_EQ(filesIn(dir.Path()), entries) << "no temporary file is left behind";
}

// A UTF-8 byte-order mark, as some editors write it, hides nothing and stays.
TEST(IniFile, ByteOrderMarkAtTheStart) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    const std::string mark = "\xEF\xBB\xBF";
    // The mark sits directly before a header, before a comment, or alone. If it were taken as part
    // of the first line, the header in the first case would not be recognised. In the last case
    // the new section follows the mark with no line end between them.
    const struct {
        std::string before;
        int stored;
        std::string after; // once Index is 0
    } cases[] = {
        {mark + "[ModuleOrder]\r\nIndex=1\r\n", 1, mark + "[ModuleOrder]\r\nIndex=0\r\n"},
        {mark + "; mine\n[ModuleOrder]\nIndex=1\n", 1, mark + "; mine\n[ModuleOrder]\nIndex=0\n"},
        {mark, -1, mark + "[ModuleOrder]\r\nIndex=0\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.before);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("ModuleOrder", "Index", -1), c.stored) << c.before;
        ini.WriteInteger("ModuleOrder", "Index", 0);
        EXPECT_EQ(ReadFile(path), c.after) << c.before;
    }
}

// A writer that holds the lock for longer than a moment (stuck, or stopped)
// makes a write give up with the usual message rather than hang the window.
TEST(IniFile, WriteGivesUpWhileAnotherWriterHoldsTheLock) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    WriteFile(path, "[ModuleOrder]\r\nIndex=1\r\n");
    TIniFile ini(path);
    {
        // A wait of 0 milliseconds takes the lock at once or not at all. The block ends its life,
        // so the write further down finds the lock free.
        const FileLock other(LockFileFor(path), std::chrono::milliseconds(0));
        ASSERT_EQ(other.Result(), FileLock::Outcome::Held);
        try {
            ini.WriteInteger("ModuleOrder", "Index", 0);
            ADD_FAILURE() << "written while another writer held the lock";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(error.Message(), "Unable to write to " + path);
        }
        EXPECT_EQ(ReadFile(path), "[ModuleOrder]\r\nIndex=1\r\n");
    }
    // The lock lies in holding the file, not in its existence: an abandoned lock file must not
    // stop the next write, which also clears it away.
    WriteFile(LockFileFor(path), ""); // left by a writer that was killed: locks nothing
    ini.WriteInteger("ModuleOrder", "Index", 0);
    EXPECT_EQ(ReadFile(path), "[ModuleOrder]\r\nIndex=0\r\n");
    EXPECT_EQ(filesIn(dir.Path()), 1) << "the lock file goes with its holder";
}

// Two processes writing the same file at once: each read-modify-write waits
// for the other, so no entry either of them wrote is lost.
TEST(IniFile, ConcurrentWritersLoseNothing) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    constexpr int writes = 100;
    // Each writer makes its own TIniFile and fills a section of its own, 100 keys with one write
    // per key. Failures are counted rather than thrown, so that a child process can report them
    // through its exit status.
    auto write = [&](int w) {
        int failed = 0;
        TIniFile ini(path);
        for (int i = 0; i < writes; ++i) {
            try {
                ini.WriteInteger("Writer" + std::to_string(w), "K" + std::to_string(i), i);
            } catch (const Exception&) {
                ++failed;
            }
        }
        return failed;
    };
#ifdef _WIN32
    // Threads: the lock belongs to an open handle, so they take turns as processes do.
    int failed[2] = {};
    std::thread writers[2];
    // w is captured by value because the loop goes on changing it while the threads run. Each
    // thread stores its count in a slot of its own.
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([&, w] { failed[w] = write(w); });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed[0] + failed[1], 0) << "a write failed";
#else
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Both children are started before either is waited for, so that their writes overlap. A
        // child leaves through _exit, which skips the destructors and the test framework's closing
        // work; those belong to the parent alone.
        writers[w] = ::fork();
        if (writers[w] == 0)
            ::_exit(write(w) == 0 ? 0 : 1);
    }
    for (pid_t writer : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
#endif
    // A fresh object reads all 200 entries back. The default of -1 equals no written value, so a
    // missing entry counts as lost just like a wrong one.
    TIniFile ini(path);
    int lost = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < writes; ++i)
            lost += ini.ReadInteger("Writer" + std::to_string(w), "K" + std::to_string(i), -1) != i;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(filesIn(dir.Path()), 1);
}

// A writer killed between making its temporary file and renaming it leaves
// the file behind; the next write removes such files, and only those.
TEST(IniFile, NextWriteRemovesTempFilesOfKilledWriters) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    WriteFile(path, "[ModuleOrder]\r\nIndex=1\r\n");
    // A leftover is known by its name: a dot, the settings file's name, ".tmp-" and exactly six
    // letters or digits. Each name in the next list breaks one part of that pattern or has nothing
    // to do with it.
    const std::set<std::string> stale = {".zelmora.ini.tmp-Ab12Cd", ".zelmora.ini.tmp-000000"};
    std::set<std::string> kept = {
        "zelmora.ini",
        ".zelmora.ini.tmp-Ab12C",   // one letter short
        ".zelmora.ini.tmp-Ab12Cde", // one letter more
        ".zelmora.ini.tmp-Ab12C_",  // not a letter or digit
        ".zelmora.ini.backup",      // a file of the user's
        ".other.ini.tmp-Ab12Cd",    // another file's
        "zelmora.ini.tmp-Ab12Cd",   // not hidden
        "elsewhere",
    };
    for (const std::string& name : stale)
        WriteFile(dir.File(name), "[ModuleOrder]\r\nIndex=");
    for (const std::string& name : kept)
        if (name != "zelmora.ini")
            WriteFile(dir.File(name), "mine");
    // Named like ours, but no regular file: neither it nor what it links to goes.
    ASSERT_TRUE(fs::create_directory(dir.File(".zelmora.ini.tmp-Folder")));
    kept.insert(".zelmora.ini.tmp-Folder");
#ifndef _WIN32 // no symbolic links to be made there
    ASSERT_EQ(::symlink("elsewhere", dir.File(".zelmora.ini.tmp-Linked").c_str()), 0);
    kept.insert(".zelmora.ini.tmp-Linked");
#endif

    TIniFile ini(path);
    ini.WriteInteger("ModuleOrder", "Index", 0);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.insert(entry.path().filename().string());
    // Comparing the whole set catches both errors, a leftover that stayed and a file wrongly
    // removed, as well as any temporary or lock file of this write.
    EXPECT_EQ(left, kept);
    EXPECT_EQ(ReadFile(path), "[ModuleOrder]\r\nIndex=0\r\n");
}
