/*
 * Exercises RunReportTool inside the test process: an argument list goes in, and the exit status,
 * standard output and standard error come back as strings to be checked. Successful reports are
 * compared with stored golden texts, while a few key numbers are asserted directly so that they
 * hold apart from those files. The tests share one sample project and an old and new build of
 * another, so figures such as the total of 204 and the growth of 20 recur between them. Expected
 * statuses are 0 for a report, 1 for a broken budget, 2 for a usage error and 3 for input or
 * output that fails.
 */
#include "report/ReportTool.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
// Has to stay first among these constants: the paths below are built from it, and namespace-scope
// objects in one file are initialised in order of declaration.
const std::string source = ZELMORA_SOURCE_DIR;
const std::string sample = source + "/examples/Conveyor/Conveyor.mcpds";
const std::string oldBuild = source + "/tests/fixtures/builds/old/Proj.mppi";
const std::string newBuild = source + "/tests/fixtures/builds/new/Proj.mppi";

struct Outcome {
    int status;
    std::string out, err;
};

// The arguments start with the first real one, without a program name. Both streams are fresh for
// each call, so runs within a test cannot mix their output.
Outcome run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunReportTool(args, out, err);
    return {status, out.str(), err.str()};
}

// Compares with tests/golden/<name>; ZELMORA_UPDATE_GOLDEN=1 rewrites it.
void expectGolden(const std::string& name, const std::string& text) {
    const std::string path = source + "/tests/golden/" + name;
    // Only the presence of the variable counts, so even an empty value selects rewriting. In that
    // mode nothing is compared and the golden checks cannot fail.
    if (std::getenv("ZELMORA_UPDATE_GOLDEN")) {
        WriteFile(path, text);
        return;
    }
    EXPECT_EQ(text, ReadFile(path)) << "golden file " << name;
}
} // namespace

TEST(ReportTool, EveryFormatOfTheSampleProject) {
    // The options are left out in the first case to pin the defaults, and the others change the
    // format, the unit or the sort order. A new case needs its golden file created through the
    // update mode.
    const struct {
        std::vector<std::string> args;
        std::string golden;
    } cases[] = {
        {{sample}, "sample.txt"},
        {{sample, "--format", "csv"}, "sample.csv"},
        {{sample, "--format", "json"}, "sample.json"},
        {{sample, "--format", "markdown", "--unit", "Motor"}, "sample-motor.md"},
        {{sample, "--modules-by", "size", "--items-by", "type"}, "sample-by-size-type.txt"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        expectGolden(c.golden, o.out);
    }
    // Parsed from a new run rather than from the golden file, so these values are still checked
    // while golden files are being rewritten. The total of 204 is also the boundary used by the
    // budget test.
    const auto json = nlohmann::json::parse(run({sample, "--format", "json"}).out);
    EXPECT_EQ(json["schema"], 1);
    EXPECT_EQ(json["total"], 204);
    EXPECT_EQ(json["items"].size(), 14u);
    EXPECT_EQ(json["capacity"]["used"], 684);
}

TEST(ReportTool, DefaultTextIsTheWindowsTwoReports) {
    const std::string text = run({sample}).out;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this heading.
    EXPECT_EQ(
        text.rfind("Units of project \"Conveyor\"\n------------------\nName          Size\n", 0),
        0u);
    EXPECT_NE(text.find("\nRoutines/Constants of project \"Conveyor\", unit \"All__\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nAll sizes in: BYTES\n"), std::string::npos);
}

TEST(ReportTool, BaselineComparisonInEveryFormat) {
    for (const auto& [format, golden] :
         std::vector<std::pair<std::string, std::string>>{{"text", "diff.txt"},
                                                          {"csv", "diff.csv"},
                                                          {"json", "diff.json"},
                                                          {"markdown", "diff.md"}}) {
        // The newer build is the project and the older one the baseline, so changes count from old
        // to new: a positive change is growth.
        Outcome o = run({newBuild, "--baseline", oldBuild, "--format", format});
        EXPECT_EQ(o.status, 0) << o.err;
        expectGolden(golden, o.out);
    }
    const auto json =
        nlohmann::json::parse(run({newBuild, "--baseline", oldBuild, "--format", "json"}).out);
    // The same 20 is the limit in the growth budget test, so changing the build fixtures means
    // changing both places.
    EXPECT_EQ(json["total"]["change"], 20);
    EXPECT_EQ(json["units"][0]["name"], "C");
    EXPECT_EQ(json["units"][0]["status"], "new");
    EXPECT_EQ(json["items"][1]["status"], "removed");
    EXPECT_TRUE(json["items"][1]["new"].is_null());

    // A bare listing as the baseline is read with the current project's settings.
    const std::string oldListing = source + "/tests/fixtures/builds/old/Proj.lst";
    EXPECT_EQ(run({newBuild, "--baseline", oldListing}).out,
              run({newBuild, "--baseline", oldBuild}).out);
}

TEST(ReportTool, BudgetsAndTheirExitStatus) {
    // Limits are inclusive: a total of 204 passes a limit of 204 and fails 203, and Motor at 69
    // passes 69 and fails 68. A budget for a unit that the project lacks is accepted and has no
    // effect. The last case breaks two budgets at once, but only the unit's message is looked for.
    const struct {
        std::vector<std::string> options;
        int status;
        std::string message; // a part of standard error
    } cases[] = {
        {{"--max-total", "204"}, 0, ""},
        {{"--max-total", "203"}, 1, "budget exceeded: total 204 exceeds 203"},
        {{"--max-unit", "Motor=69", "--max-unit", "Sensors=100"}, 0, ""},
        {{"--max-unit", "Motor=68"}, 1, "unit \"Motor\" 69 exceeds 68"},
        {{"--max-unit", "Nothing=1"}, 0, ""},
        {{"--max-total", "1", "--max-unit", "Conveyor=1"}, 1, "unit \"Conveyor\" 78 exceeds 1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {sample};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome o = run(args);
        EXPECT_EQ(o.status, c.status) << testing::PrintToString(c.options);
        // An empty expected message is found at position 0 of any text, so the passing cases put
        // no demand on standard error here.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(o.out.empty()) << "the report is printed either way";
    }
    // Growth follows the same inclusive rule: 20 against a limit of 20 passes, and against 19 it
    // fails.
    EXPECT_EQ(run({newBuild, "--baseline", oldBuild, "--max-growth", "20"}).status, 0);
    Outcome grew = run({newBuild, "--baseline", oldBuild, "--max-growth", "19"});
    EXPECT_EQ(grew.status, 1);
    EXPECT_NE(grew.err.find("total grew by 20, more than 19"), std::string::npos);
}

TEST(ReportTool, UsageErrorsAndAnalysisErrors) {
    ScratchDir dir;
    WriteFile(dir.File("Bad.mcppi"), "Name=P16\r\n");
    WriteFile(dir.File("Bad.lst"), "//** Routines locations **\r\n\r\n\r\n0x0 [-1] a\r\n");
    // An empty err means the wording is not pinned, but the status and the single line are still
    // checked. Cases with status 2 concern the arguments themselves, those with status 3 a file
    // that cannot be used.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, "zelmora-report: PROJECTFILE is required (see --help)\n"},
        {{sample, "--format", "xml"}, 2, ""},
        {{sample, "--modules-by", "unit"}, 2, ""},
        {{sample, "--items-by", ""}, 2, ""},
        {{sample, "--max-total", "lots"}, 2, ""},
        {{sample, "--max-total", "-1"}, 2, ""},
        {{sample, "--max-unit", "Motor"},
         2,
         "zelmora-report: --max-unit needs NAME=BYTES, got \"Motor\"\n"},
        {{sample, "--max-unit", "Motor=x"}, 2, ""},
        {{sample, "--max-growth", "5"}, 2, "zelmora-report: --max-growth needs --baseline\n"},
        {{sample, "--unit", "Nope"}, 2, "zelmora-report: the project has no unit named \"Nope\"\n"},
        {{sample, "--bogus"}, 2, ""},
        {{sample, sample}, 2, ""},
        {{dir.File("None.mcppi")}, 3, "File not found\n"},
        {{dir.File("Bad.mcppi")}, 3, "Range check error\n"},
        {{dir.Path()}, 3, "File access denied\n"}, // a folder as the project file
        {{sample, "--baseline", dir.File("Old.lst")},
         3,
         "Listfile \"" + dir.File("Old.lst") + "\" does not exist.\n"},
        {{sample, "--output", dir.File("no/such/folder.txt")},
         3,
         "Unable to write to " + dir.File("no/such/folder.txt") + "\n"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << testing::PrintToString(c.args) << o.err;
        // Exactly one newline is wanted, so a message with usage text added after it would fail,
        // as would one without a line ending.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
        if (!c.err.empty()) {
            EXPECT_EQ(o.err, c.err);
        }
        if (c.status == 2) {
            EXPECT_EQ(o.out, "");
        }
    }
}

// Every option left without its value or given one it cannot take: a usage
// error, or for a file that cannot be read or written the analysis error, in
// one line on standard error and nothing on standard output.
TEST(ReportTool, EveryOptionGivenABadValue) {
    ScratchDir dir;
    // Nothing ever opens the other end of this FIFO. An ordinary blocking open for reading would
    // wait forever, so the cases using it finish only if the tool turns it down first.
    const std::string fifo = dir.File("Fifo.mcpds");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::vector<std::string>> usage;
    for (const char* option : {"--modules-by", "--items-by", "--unit", "--format", "--output",
                               "--baseline", "--max-total", "--max-unit", "--max-growth"})
        usage.push_back({sample, option}); // the value missing
    // Taken by value because the sample path is inserted in front below. The bad growth limits
    // come with a valid baseline, since otherwise the missing baseline alone would explain the
    // error. The long Motor limit has twenty nines, more than the 18446744073709551615 an unsigned
    // 64-bit number can hold, so it must be refused rather than wrapped.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--modules-by", "SIZE"},
             {"--format", "JSON"},
             {"--format=csv", "--format=json"},
             {"--output", ""},
             {"--baseline", ""},
             {"--max-total", ""},
             {"--max-total", "1.5"},
             {"--max-total", "5abc"},
             {"--max-unit", ""},
             {"--max-unit", "=5"},
             {"--max-unit", "Motor="},
             {"--max-unit", "Motor=-1"},
             {"--max-unit", "Motor=1.5"},
             {"--max-unit", "Motor=99999999999999999999"},
             {"--baseline", oldBuild, "--max-growth", "lots"},
             {"--baseline", oldBuild, "--max-growth", "-1"},
             {"--baseline", oldBuild, "--max-growth", "1.5"},
         }) {
        bad.insert(bad.begin(), sample);
        usage.push_back(bad);
    }
    for (const auto& args : usage) {
        Outcome o = run(args);
        EXPECT_EQ(o.status, 2) << testing::PrintToString(args) << o.err;
        EXPECT_EQ(o.out, "") << testing::PrintToString(args);
        // The same start-of-text test as for the default report: the line must open with the
        // tool's name.
        EXPECT_EQ(o.err.rfind("zelmora-report: ", 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    EXPECT_EQ(run({sample, "--output", ""}).err, "zelmora-report: --output needs a file name\n");
    EXPECT_EQ(run({sample, "--baseline", ""}).err,
              "zelmora-report: --baseline needs a file name\n");
    // An empty unit name is looked up like any other name and reported as not found, unlike the
    // empty file names above.
    EXPECT_EQ(run({sample, "--unit", ""}).err,
              "zelmora-report: the project has no unit named \"\"\n");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } failed[] = {
        {{""}, "Listfile \"\" does not exist.\n"},
        {{fifo}, "File access denied\n"}, // refused, not waited on
        {{sample, "--baseline", fifo}, "File access denied\n"},
        {{sample, "--baseline", dir.Path()}, "File access denied\n"},
        {{sample, "--output", dir.Path()}, "Unable to write to " + dir.Path() + "\n"},
    };
    for (const auto& c : failed) {
        Outcome o = run(c.args);
        EXPECT_EQ(o.status, 3) << testing::PrintToString(c.args);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
    }
    // A folder given to --output must survive the failed write, neither removed nor replaced by a
    // file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));
}

TEST(ReportTool, OutputFileHelpAndVersion) {
    ScratchDir dir;
    // With --output the report goes to the file alone, and its bytes must equal what the same
    // options print on standard output.
    Outcome o = run({sample, "--format", "csv", "--output", dir.File("rom.csv")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(dir.File("rom.csv")), run({sample, "--format", "csv"}).out);

    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--baseline"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out, "zelmora-report 5.2\n");
}

// --output writes a FIFO, a character device or a pipe in place and never
// replaces it; "-" is standard output; a regular file is replaced atomically.
TEST(ReportTool, OutputWritesStreamsInPlaceAndReplacesFilesAtomically) {
    ScratchDir dir;
    // Ends with --output so that the helper below completes the command by appending just the
    // path.
    const std::vector<std::string> csv = {sample, "--format", "csv", "--output"};
    auto withOutput = [&](const std::string& path) {
        std::vector<std::string> args = csv;
        args.push_back(path);
        return run(args);
    };
    const std::string expected = run({sample, "--format", "csv"}).out;

    dir.Enter();
    // Both names must arrive in the stream handed to RunReportTool, not in the process's own
    // standard output. Being inside the scratch folder gives the check after the loop its meaning:
    // a "-" taken as a relative file name would appear there.
    for (const char* stdoutName : {"-", "/dev/stdout"}) {
        Outcome o = withOutput(stdoutName);
        EXPECT_EQ(o.status, 0) << stdoutName << o.err;
        EXPECT_EQ(o.out, expected) << stdoutName;
    }
    EXPECT_FALSE(EntryExists(dir.File("-")));
    dir.Leave();

    const std::string fifo = dir.File("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string fromFifo;
    // Opening a FIFO for writing normally blocks until a reader opens it, so the reader needs its
    // own thread, started before the tool runs. It reads until the writer closes its end.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        fromFifo.assign(std::istreambuf_iterator<char>(in), {});
    });
    Outcome toFifo = withOutput(fifo);
    // The join must come before fromFifo is looked at, because the other thread fills it without a
    // lock.
    reader.join();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(fromFifo, expected);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // A terminal is a character device of our own to write to and read back.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The other side of the terminal can be opened only after grantpt and unlockpt, so these steps
    // keep this order.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Held open until the reads are done, so that the tool's own close is not the last on this
    // side; on Linux that could make reads from the master fail. O_NOCTTY keeps it from becoming
    // the process's controlling terminal.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    // Raw mode turns off output processing, which would otherwise send each "\n" as "\r\n" and
    // break the byte comparison.
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    // Nothing reads the master until this returns, so the sample report has to fit in the
    // terminal's buffer. The pipe further down has the same limit.
    Outcome toTerminal = withOutput(terminal);
    EXPECT_EQ(toTerminal.status, 0) << toTerminal.err;
    std::string fromTerminal(expected.size(), '\0');
    std::size_t got = 0;
    // A read may return only part of the report, so the pieces are gathered up to the expected
    // size. There is no end of file to wait for while the other side is open, and after a failed
    // run the loop is skipped because a read could block.
    while (toTerminal.status == 0 && got < expected.size()) {
        const ssize_t n = ::read(master, fromTerminal.data() + got, expected.size() - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(fromTerminal.substr(0, got), toTerminal.status == 0 ? expected : "");
    EXPECT_TRUE(std::filesystem::is_character_file(terminal));
    ::close(slave);
    ::close(master);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The path names the pipe's write end through this process's own descriptor table, which works
    // because the tool runs in the same process.
    Outcome toPipe = withOutput("/proc/self/fd/" + std::to_string(pipeEnds[1]));
    ::close(pipeEnds[1]);
    std::string fromPipe;
    char buffer[4096];
    // A read returns 0 only when no write end is left open, which is why the test closes its own
    // before this loop.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        fromPipe.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    EXPECT_EQ(toPipe.status, 0) << toPipe.err;
    EXPECT_EQ(fromPipe, expected);

    // Replaced, not rewritten: a second name of the old file keeps the old text.
    const std::string file = dir.File("rom.csv");
    WriteFile(file, "old");
    // A hard link gives the same file a second name. Writing in place would change the text under
    // both names, while putting a new file at the first name leaves "old" under the second.
    ASSERT_EQ(::link(file.c_str(), dir.File("old.csv").c_str()), 0);
    EXPECT_EQ(withOutput(file).status, 0);
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(ReadFile(dir.File("old.csv")), "old");
}
