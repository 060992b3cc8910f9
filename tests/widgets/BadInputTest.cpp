// Bad input through the real window: for each input, what the window says,
// that it is idle again, which earlier results stay, and that the settings
// file is left as it was.

#include "platform/core/SysUtils.h"
#include "platform/widgets/qt/QtNative.h"
#include "testkit/MainWindowFixture.h"

#include <QTableView>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Both values differ from 0, the choice shown when nothing can be read, so a test can tell
// restored orders from defaults. The comment line is there so that a rewrite that drops it shows
// up in the comparison.
const std::string storedSettings =
    "; kept as it is\r\n[ModuleOrder]\r\nIndex=1\r\n[FunctionOrder]\r\nIndex=2\r\n";

std::string sampleListing() {
    return ReadFile(ChangeFileExt(SampleProject(), ".lst"));
}

// Continues behind the inserted text, so a replacement that contains the search text is not
// replaced again. Turning CR LF into CR in "a\r\nb" finds position 1 and goes on at 2. The search
// text must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Bytes 1 to 255 in a fixed pseudo-random order (a NUL has its own case).
std::string garbage(std::size_t size) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure can
    // be repeated. Each call starts afresh: a short result is the beginning of a longer one.
    std::mt19937 random(7);
    std::string bytes;
    while (bytes.size() < size)
        if (const auto b = static_cast<char>(random() & 0xFF); b != '\0')
            bytes += b;
    return bytes;
}

// Another process holding a file open for writing, as a compiler still writing it.
class WriterHoldingOpen {
public:
    // Two pipes join the processes: the child reports on the first whether it could open the file,
    // and waits on the second until the parent closes its end. The constructor returns after the
    // report, so from then on the file is held if Opened says so.
    explicit WriterHoldingOpen(const std::string& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe failed");
        const char* name = path.c_str();
        child_ = ::fork();
        if (child_ == 0) {
            // Only async-signal-safe calls: the parent has threads.
            ::close(ready[0]);
            ::close(release[1]);
            // The descriptor is not kept, as it stays open until the child exits. The child has
            // closed its own copy of the release end before this; with that copy open it would
            // wait for an end of input that cannot come.
            char c = ::open(name, O_WRONLY) >= 0 ? 'y' : 'n';
            // Nothing is sent through the release pipe, so this read blocks until the parent
            // closes it and then returns 0. The child leaves with _exit, which skips the exit
            // handlers and buffered output it inherited from the test program.
            if (::write(ready[1], &c, 1) == 1)
                while (::read(release[0], &c, 1) > 0) {
                }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // Stays 'n' if the child ends without a report: the parent has closed its own write end,
        // so the read then meets the end of the pipe and does not hang.
        char c = 'n';
        opened_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
        release_ = release[1];
    }
    ~WriterHoldingOpen() { Release(); }
    // A copy would close the same descriptor and wait for the same child a second time.
    WriterHoldingOpen(const WriterHoldingOpen&) = delete;
    WriterHoldingOpen& operator=(const WriterHoldingOpen&) = delete;

    bool Opened() const { return opened_; }
    // Can be called more than once; a negative release_ marks the work as done. The pipe is closed
    // before the wait, because the child ends only on that signal. After the wait the child is
    // gone and the file is no longer open for writing.
    void Release() {
        if (release_ < 0)
            return;
        ::close(release_);
        release_ = -1;
        ::waitpid(child_, nullptr, 0);
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool opened_ = false;
};

// Puts known settings in place before each test, so that a test can check at its end that they are
// untouched. Tests with several cases call TearDown after each one to close the window and start
// the next with no messages.
class BadInputTest : public MainWindowTest {
protected:
    void SetUp() override { writeStoredSettings(); }
    static void writeStoredSettings() {
        // An earlier case may have left a folder, a FIFO or a link under this name. Writing
        // without removing it first could fail, block, or go to the link's target.
        std::filesystem::remove_all(DefaultIniFileName);
        WriteFile(DefaultIniFileName, storedSettings);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Messages would otherwise pile up over the cases of a loop, whose checks compare the
        // whole list.
        dialogs->messages.clear();
    }
    static void expectSettingsIntact() {
        // Compares every byte, so changed line ends or a lost comment count as a change too.
        EXPECT_EQ(ReadFile(DefaultIniFileName), storedSettings) << "settings file";
    }
    // Comparing the whole list catches a missing, an extra and a wrongly ordered message in one
    // check.
    std::vector<std::string> messageTexts() {
        std::vector<std::string> texts;
        for (const ShownMessage& m : dialogs->messages)
            texts.push_back(m.text);
        return texts;
    }
    // Runs the window on a copy of the sample whose listing is listing.
    std::vector<std::string> resultsOf(const std::string& listing) {
        // Uses a folder and a window of its own and closes the window before returning, so the
        // caller can start another one afterwards. Any messages of this run are dropped by
        // TearDown.
        ScratchDir dir;
        const std::string project = CopySampleProject(dir.Path());
        WriteFile(dir.File("Conveyor.lst"), listing);
        Start(project);
        std::vector<std::string> shown = ShownResults(*form);
        TearDown();
        return shown;
    }
};
} // namespace

TEST_F(BadInputTest, EmptyListingEmptiesTheGridsWithoutAMessage) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    // The 14 routines and constants of the sample and the header row. It makes sure there is
    // something to empty.
    ASSERT_EQ(form->StringGrid1->RowCount(), 15);
    WriteFile(dir.File("Conveyor.lst"), "");
    driver::Click(*form->ReloadButton);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form->Model().ListLines().Count(), 0);
    EXPECT_EQ(form->ModuleStringGrid->RowCount(), 1) << "a listing that loads replaces the results";
    EXPECT_EQ(form->StringGrid1->RowCount(), 1);
    for (TLabel* label : {form->Label5, form->Label6, form->Label7, form->Label10})
        EXPECT_EQ(label->Caption(), "") << label->Name();
    EXPECT_EQ(form->Label9->Caption(), "BYTES") << "the log is still read";
    EXPECT_TRUE(form->ToClipBoardButton1->isHidden());
    ExpectIdle(*form);
    expectSettingsIntact();
}

TEST_F(BadInputTest, OddListingsAnalyzeLikeTheirCleanEquivalent) {
    const std::string sample = sampleListing();
    const std::size_t constants = sample.find("//** Constants locations **");
    // Without the marker, substr would take the whole listing and the NUL case would cut nothing
    // off.
    ASSERT_NE(constants, std::string::npos);
    const std::string beforeNul = sample.substr(0, constants);
    // The NUL case should load as many lines as there are line ends before the cut.
    const auto linesBeforeNul =
        static_cast<int>(std::count(beforeNul.begin(), beforeNul.end(), '\n'));
    // Each listing is paired with a plain one that must show the same results; an empty one stands
    // for no results at all. A line count of -1 is not checked, since in garbage it depends on the
    // bytes.
    const struct {
        std::string name, listing, equivalent;
        int lines;
    } cases[] = {
        {"binary garbage", garbage(1 << 20), "", -1},
        {"a single 10 MB line", std::string(10 << 20, 'x'), "", 1},
        {"a NUL ends the text", beforeNul + '\0' + sample.substr(constants), beforeNul,
         linesBeforeNul},
        {"CR-only line ends", replaceAll(sample, "\r\n", "\r"), sample, 132},
        {"LF-only line ends", replaceAll(sample, "\r\n", "\n"), sample, 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected results come from a full run of the window and not from fixed text, so they
        // follow the sample. That run has ended before the window for this case starts.
        const std::vector<std::string> expected = resultsOf(c.equivalent);
        ScratchDir dir;
        const std::string project = CopySampleProject(dir.Path());
        WriteFile(dir.File("Conveyor.lst"), c.listing);
        Start(project);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        EXPECT_EQ(ShownResults(*form), expected);
        if (c.lines >= 0) {
            EXPECT_EQ(form->Model().ListLines().Count(), c.lines);
        }
        ExpectIdle(*form);
        expectSettingsIntact();
        TearDown();
    }
}

TEST_F(BadInputTest, GarbageInTheLocationTableIsOneErrorBox) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // The table heading makes the analysis read what follows as locations, unlike the garbage case
    // above, which has no heading and passes without a message.
    WriteFile(dir.File("Conveyor.lst"),
              "//** Routines locations **\r\n\r\n\r\n" + garbage(1 << 16));
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
    // Which analysis error comes first depends on the bytes.
    const std::string& text = dialogs->messages[0].text;
    EXPECT_TRUE(text == "Range check error." || text == "Integer overflow." ||
                text.ends_with("' is not a valid integer value."))
        << text;
    ExpectIdle(*form);
    expectSettingsIntact();
}

// A listing that cannot be read keeps everything the window showed before,
// and once it is back, a reload shows the same again.
TEST_F(BadInputTest, UnreadableListingKeepsTheEarlierResults) {
    using Restore = std::function<void()>;
    // Lives outside the cases because one lambda starts the writer and another, called later, ends
    // it. Both reach it by reference.
    std::optional<WriterHoldingOpen> writer;
    struct Case {
        std::string name;
        // Makes the listing unreadable and returns the action that brings it back, so whatever has
        // to be remembered in between travels inside that action.
        std::function<Restore(const std::string& listing)> spoil;
        std::string problem;
    };
    std::vector<Case> cases = {
        {"vanished",
         [](const std::string& listing) -> Restore {
             std::string kept = ReadFile(listing);
             ::unlink(listing.c_str());
             // Captured by value, as the kept text is a local that is gone by the time the action
             // runs.
             return [=] { WriteFile(listing, kept); };
         },
         "does not exist."},
        {"a folder named like it",
         [](const std::string& listing) -> Restore {
             std::string kept = ReadFile(listing);
             ::unlink(listing.c_str());
             ::mkdir(listing.c_str(), 0755);
             // The folder is empty, so rmdir can remove it, and it must go before a file can take
             // its name again.
             return [=] {
                 ::rmdir(listing.c_str());
                 WriteFile(listing, kept);
             };
         },
         "could not be opened."},
        {"a FIFO named like it",
         [](const std::string& listing) -> Restore {
             // Opening a FIFO for reading normally waits for a writer, and here there is none. A
             // reload that opened it in that way would hang the test instead of showing the
             // message.
             std::string kept = ReadFile(listing);
             ::unlink(listing.c_str());
             ::mkfifo(listing.c_str(), 0644);
             return [=] {
                 ::unlink(listing.c_str());
                 // The FIFO is unlinked first, so that this creates a regular file and does not
                 // write into the pipe.
                 WriteFile(listing, kept);
             };
         },
         "could not be opened."},
        {"held open for writing by another process",
         [&](const std::string& listing) -> Restore {
             writer.emplace(listing);
             // Without the open file the case would test an ordinary reload.
             EXPECT_TRUE(writer->Opened());
             // Destroying the writer waits until the child has exited, so the file is free when
             // the next reload starts.
             return [&] { writer.reset(); };
         },
         "could not be opened."},
    };
    // The superuser reads whatever the permissions say.
    if (::geteuid() != 0)
        cases.push_back({"without read permission",
                         [](const std::string& listing) -> Restore {
                             ::chmod(listing.c_str(), 0);
                             return [=] { ::chmod(listing.c_str(), 0644); };
                         },
                         "could not be opened."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string project = CopySampleProject(dir.Path());
        const std::string listing = dir.File("Conveyor.lst");
        Start(project);
        const std::vector<std::string> before = ShownResults(*form);
        const int lines = form->Model().ListLines().Count();
        // Makes sure the earlier results come from the full sample; keeping empty ones would prove
        // nothing.
        ASSERT_EQ(lines, 132);

        const Restore restore = c.spoil(listing);
        driver::Click(*form->ReloadButton);
        // One message that names the full path, and no second one from an analysis.
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"Listfile \"" + listing + "\" " + c.problem});
        EXPECT_EQ(ShownResults(*form), before);
        EXPECT_EQ(form->Model().ListLines().Count(), lines);
        ExpectIdle(*form);

        restore();
        driver::Click(*form->ReloadButton);
        // The list still holds the message of the failed reload, so one means that nothing was
        // added.
        EXPECT_EQ(dialogs->messages.size(), 1u) << "no message once the listing is back";
        EXPECT_EQ(ShownResults(*form), before);
        ExpectIdle(*form);
        expectSettingsIntact();
        TearDown();
    }
}

// The log is read before the analysis, so a log that ends the reload keeps
// the earlier results as well.
TEST_F(BadInputTest, BadLogs) {
    // Pushes what follows past position 65535. In the second case "Used ROM " takes 9 characters,
    // so the bracket stands at position 70010 counted from 1.
    const std::string far(70000, ' ');
    struct Case {
        std::string name;
        std::function<void(const std::string& log)> make;
        std::string message; // empty: none, and the reload runs on
    };
    // Each case builds its log under a name that is free by then. The message tells the two
    // outcomes apart: with an empty one the reload goes on to the analysis, otherwise it stops
    // there.
    std::vector<Case> cases = {
        {"a folder named like it", [](const std::string& log) { ::mkdir(log.c_str(), 0755); }, ""},
        {"a FIFO named like it", [](const std::string& log) { ::mkfifo(log.c_str(), 0644); },
         "File access denied."},
        {"a link to a character device",
         [](const std::string& log) { ::symlink("/dev/zero", log.c_str()); },
         "File access denied."},
        {"binary garbage",
         [](const std::string& log) { WriteFile(log, garbage(1 << 16) + '\0' + garbage(99)); }, ""},
        {"\"USED ROM\" beyond position 65535",
         [&](const std::string& log) { WriteFile(log, far + "used rom (words)\n"); },
         "Range check error."},
        {"\"(\" beyond position 65535",
         [&](const std::string& log) { WriteFile(log, "Used ROM " + far + "(words)\n"); },
         "Range check error."},
        {"\")\" beyond position 65535",
         [&](const std::string& log) { WriteFile(log, "Used ROM (words" + far + ")\n"); },
         "Range check error."},
    };
    // Only without superuser rights can a log be unreadable for its permissions.
    if (::geteuid() != 0)
        cases.push_back({"without read permission",
                         [](const std::string& log) {
                             // Written before the permissions are taken away, since afterwards the
                             // file could not be opened for writing either.
                             WriteFile(log, "Used ROM (words)\n");
                             ::chmod(log.c_str(), 0);
                         },
                         "File access denied."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string project = CopySampleProject(dir.Path());
        Start(project);
        const std::vector<std::string> before = ShownResults(*form);
        ASSERT_EQ(form->Label9->Caption(), "BYTES");

        ::unlink(dir.File("Conveyor.log").c_str());
        // The copied log has just been unlinked, because mkdir, mkfifo and symlink all fail on a
        // name that exists.
        c.make(dir.File("Conveyor.log"));
        // An empty listing shows whether the analysis ran: if it did, the grid shrinks to its
        // header, and if not, the earlier rows are still there.
        WriteFile(dir.File("Conveyor.lst"), "");
        driver::Click(*form->ReloadButton);
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_EQ(form->StringGrid1->RowCount(), 1) << "the empty listing was analyzed";
        } else {
            EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
            // Reads the first message, which the comparison above expects to be there.
            EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
            EXPECT_EQ(ShownResults(*form), before) << "the analysis did not run";
        }
        // The unit was read from the sample's log at the start and stays in all cases, also when
        // the new log gives none.
        EXPECT_EQ(form->Label9->Caption(), "BYTES");
        ExpectIdle(*form);
        expectSettingsIntact();
        TearDown();
    }
}

TEST_F(BadInputTest, ProjectFileThatCannotBeRead) {
    const struct {
        std::string name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0755); }},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
        {"a link to a character device",
         [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string project = dir.File("Conveyor.mcpds");
        // Copies the whole sample and then takes the project file away, so the listing and the log
        // are there and the project alone is at fault.
        CopySampleProject(dir.Path());
        ::unlink(project.c_str());
        c.make(project);
        Start(project);
        // The listing path stays the project's own, which cannot be read either.
        EXPECT_EQ(messageTexts(),
                  (std::vector<std::string>{"File access denied.",
                                            "Listfile \"" + project + "\" could not be opened."}));
        // The title without a project part, as no project was loaded.
        EXPECT_EQ(form->Caption(), "Zelmora(v5.2)");
        EXPECT_EQ(form->ModuleStringGrid->RowCount(), 1);
        ExpectIdle(*form);
        expectSettingsIntact();
        TearDown();
    }
}

// A settings file that cannot be written: every write says so once, the file
// stays as it was, and the results are shown all the same.
TEST_F(BadInputTest, SettingsFileThatCannotBeWritten) {
    const std::string ini = DefaultIniFileName;
    const struct {
        std::string name;
        std::function<void()> make;
        // Tells whether the stored orders can still be read. A read-only file gives them back,
        // while a folder, a FIFO or a device leaves both groups at 0.
        bool readable;
    } cases[] = {
        // Read-only is refused for the superuser too, who could write it.
        {"read-only", [&] { ::chmod(ini.c_str(), 0444); }, true},
        {"a folder named like it",
         [&] {
             ::unlink(ini.c_str());
             ::mkdir(ini.c_str(), 0755);
         },
         false},
        {"a FIFO named like it",
         [&] {
             ::unlink(ini.c_str());
             ::mkfifo(ini.c_str(), 0644);
         },
         false},
        {"a link to a character device",
         [&] {
             ::unlink(ini.c_str());
             ::symlink("/dev/zero", ini.c_str());
         },
         false},
    };
    const std::string failure = "Unable to write to " + ini + ".";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a regular file again, as the one before has removed or replaced
        // it.
        writeStoredSettings();
        c.make();
        struct stat before {};
        // stat follows a link, so for the last case this is the mode of the device and not of the
        // link.
        ASSERT_EQ(::stat(ini.c_str(), &before), 0);
        Start(SampleProject());
        // Restoring the stored orders writes nothing, so nothing fails at start.
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), c.readable ? 1 : 0);
        EXPECT_EQ(form->RadioGroup2->ItemIndex(), c.readable ? 2 : 0);
        EXPECT_EQ(form->Label7->Caption(), "14 routines/constants");
        dialogs->messages.clear();
        // Picks an order other than the one shown, 0 after a restored 1 and 1 after a default 0,
        // so that there is a change to write. For the second group 1 differs from both 2 and 0.
        // Two changes make the two failures expected below.
        Choose(*form->RadioGroup1, c.readable ? 0 : 1);
        Choose(*form->RadioGroup2, 1);
        EXPECT_EQ(messageTexts(), (std::vector<std::string>{failure, failure}));
        EXPECT_EQ(form->RadioGroup2->ItemIndex(), 1) << "the choice itself still applies";
        EXPECT_EQ(form->StringGrid1->Cell(1, 1), "$0200") << "ordered by address";
        ExpectIdle(*form);

        struct stat after {};
        ASSERT_EQ(::stat(ini.c_str(), &after), 0);
        // The mode holds the kind of file as well as the permissions, so this also notices a
        // folder or FIFO that was replaced by a regular file.
        EXPECT_EQ(after.st_mode, before.st_mode);
        // Reading back makes sense for a regular file alone: a FIFO would block and /dev/zero has
        // no end.
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(ReadFile(ini), storedSettings);
        }
        TearDown();
        // Clears away whichever kind of file the case made. For the link this removes the link and
        // leaves the device alone.
        std::filesystem::remove_all(ini);
    }
}

// Odd settings files: read as well as they can be, and a write changes only
// the one value and reads back.
TEST_F(BadInputTest, OddSettingsFiles) {
    // Has a NUL in the middle and ends with a line end, so a section added behind it begins on a
    // line of its own.
    const std::string junk = garbage(4096) + '\0' + garbage(100) + "\r\n";
    std::string manyLines = "[Other]\r\n";
    // Grows to at least a mebibyte, 1048576 bytes, and puts the wanted section behind it, so the
    // write has to keep all of that text.
    for (int i = 0; manyLines.size() < (1 << 20); ++i)
        manyLines += "key" + std::to_string(i) + "=value\r\n";
    // In the case with two sections the names differ only in letter case. The first one counts: 0
    // is read from it although the second says 1, and the write changes the first and leaves the
    // second.
    const struct {
        std::string name, content;
        int restored;
        std::string kept; // how the file starts after choosing the other order
    } cases[] = {
        {"garbage", junk, 0, junk},
        {"duplicate sections", "[ModuleOrder]\nIndex=0\n[moduleorder]\nIndex=1\n", 0,
         "[ModuleOrder]\nIndex=1\n[moduleorder]\nIndex=1\n"},
        {"a megabyte of lines", manyLines + "[ModuleOrder]\r\nIndex=0\r\n", 0,
         manyLines + "[ModuleOrder]\r\nIndex=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DefaultIniFileName, c.content);
        Start(SampleProject());
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), c.restored);
        EXPECT_EQ(form->Label7->Caption(), "14 routines/constants");
        // Restoring the order at the start must not write the file, even when the value came from
        // a default.
        EXPECT_EQ(ReadFile(DefaultIniFileName), c.content) << "nothing to write back";
        // All cases start at 0, so choosing 1 is a change that has to be written.
        Choose(*form->RadioGroup1, 1);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        // Compares the beginning only, because the garbage has no such section and the new one is
        // expected behind it.
        EXPECT_TRUE(ReadFile(DefaultIniFileName).starts_with(c.kept));
        ExpectIdle(*form);
        TearDown();
        // A second window reads the file afresh, which shows that the value was stored where the
        // reader looks for it.
        Start(SampleProject());
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1) << "the choice reads back";
        TearDown();
    }
}

// Unit and routine names in Windows-1252: kept as bytes, matched without
// regard to case, and shown as the characters those bytes stand for.
TEST_F(BadInputTest, NonAsciiNamesInTheListing) {
    ScratchDir dir;
    const std::string project = dir.File("Band.mcpds");
    WriteFile(project, "[DEVICE]\r\nName=P18F45K22\r\n[FILES]\r\nFile0=Mot\xe9ur.c\r\n");
    // The label has the accented letter as the capital byte C9 and the location table has it as
    // E9, so the names meet only if letter case is ignored beyond ASCII as well.
    WriteFile(dir.File("Band.lst"), "_VIT\xc9SSE:\r\n"
                                    ";Mot\xe9ur.c,3 :: \t\tvoid Vit\xe9sse() {\r\n"
                                    "0x0200\t0x060000\tRETURN\r\n"
                                    ";Mot\xe9ur.c,9 :: _Ta\xdf [2]\r\n"
                                    "//** Routines locations **\r\n//\r\n//--\r\n"
                                    "0x0200  [4]  _Vit\xe9sse\r\n"
                                    "//** Constants locations **\r\n//\r\n//--\r\n"
                                    "0x0400  [2]  _Ta\xdf\r\n");
    Start(project);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    TForm1& f = *form;
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 2), "Mot\xe9ur");
    // The sum of the unit's two entries, 4 for the routine and 2 for the constant.
    EXPECT_EQ(f.ModuleStringGrid->Cell(1, 2), "6");
    // The header and the two entries. The larger one, with 4, comes before the one with 2.
    EXPECT_EQ(f.StringGrid1->RowCount(), 3); // ordered by size, as stored
    EXPECT_EQ(f.StringGrid1->Cell(0, 1), "Vit\xe9sse");
    EXPECT_EQ(f.StringGrid1->Cell(3, 1), "Mot\xe9ur");
    EXPECT_EQ(f.StringGrid1->Cell(0, 2), "Ta\xdf");
    EXPECT_EQ(f.StringGrid1->Cell(3, 2), "Mot\xe9ur");
    // Fills the view's model from the grid, which the next lines read directly.
    f.StringGrid1->Sync();
    const QAbstractItemModel* model = NativeAs<QTableView>(*f.StringGrid1)->model();
    // Model row 0 is grid row 1, as the model does not count the header. The grid keeps the single
    // byte E9 while Qt must get the character it stands for, which the UTF-8 literal spells out.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QString::fromUtf8("Vit\u00e9sse"));
    EXPECT_EQ(f.Caption(), "Zelmora(v5.2),   Project: Band");

    driver::Click(*f.ToClipBoardButton2);
    const std::string report = viewer->Memo1->Text();
    // The report keeps the bytes of the listing too; only the display converts them.
    EXPECT_NE(report.find("Vit\xe9sse  $0200"), std::string::npos) << report;
    ExpectIdle(f);
    expectSettingsIntact();
}

// The project path is everything after the program's path, with or without
// enclosing quotes, and its bytes reach every message unchanged.
TEST_F(BadInputTest, ProjectPathsWithBlanksQuotesAndNonAsciiBytes) {
    const struct {
        std::string folder, name;
        // Whether the path is passed in quotes. Blanks are tried both ways, also two in a row and
        // one at the end of a folder's name, and one folder has quotes inside its name.
        bool quoted;
    } cases[] = {
        {"with blank", "Conveyor", false},
        {"with  two blanks ", "Conveyor", true},
        {"it's \"quoted\"", "Conveyor", false},
        {"caf\xc3\xa9", "F\xc3\xb6rder band", true}, // UTF-8
        {"caf\xe9", "F\xf6rder", false},             // Windows-1252: no valid UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + "/" + c.name);
        ScratchDir dir;
        const std::string folder = dir.File(c.folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        CopySampleProject(folder);
        // All three files take the new name, because the listing and the log are looked for under
        // the project's name.
        for (const char* ext : {".mcpds", ".lst", ".log"})
            ASSERT_EQ(::rename((folder + "/Conveyor" + ext).c_str(),
                               (folder + "/" + c.name + ext).c_str()),
                      0);
        const std::string project = folder + "/" + c.name + ".mcpds";
        Start(c.quoted ? "\"" + project + "\"" : project);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        EXPECT_EQ(form->Caption(), "Zelmora(v5.2),   Project: " + c.name);
        // Compared as bytes, so a path that is no valid UTF-8 must come through without any
        // conversion.
        EXPECT_EQ(form->Model().ListFileName(), folder + "/" + c.name + ".lst");
        EXPECT_EQ(form->Label7->Caption(), "14 routines/constants");
        EXPECT_EQ(form->Label9->Caption(), "BYTES");

        ::unlink(form->Model().ListFileName().c_str());
        // The listing has just been removed to force a message that quotes the path, which shows
        // whether the path reaches the text of a box unchanged.
        driver::Click(*form->ReloadButton);
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"Listfile \"" + form->Model().ListFileName() +
                                           "\" does not exist."});
        ExpectIdle(*form);
        expectSettingsIntact();
        TearDown();
    }
}
