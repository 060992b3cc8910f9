// The HTML report in a real browser: headless Chromium loads it without a
// console message, finds the tables and the treemap, sorts a table on a
// click, and leaves a screenshot under the build folder for a person to see.

#include "report/ReportTool.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

// The browser runs on the build machine, not in a Windows build's tests.
#ifndef _WIN32
#define ZELMORA_WITH_BROWSER 1
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; load() hands it on so that the browser inherits
// the test's environment.
extern char** environ;
#endif

namespace {
const std::string source = ZELMORA_SOURCE_DIR;
const std::string sample = source + "/examples/Conveyor/Conveyor.mcpds";
const std::string shots = std::string(ZELMORA_BINARY_DIR) + "/report-html";

// Runs the report tool in this process and returns what it printed. Status 1 passes as well as 0;
// a higher one fails the test with the tool's error text, but the output is still returned.
std::string report(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunReportTool(args, out, err);
    EXPECT_LE(status, 1) << err.str();
    return out.str();
}

#ifdef ZELMORA_WITH_BROWSER
// Gives the first path that can be executed, or an empty string. load() puts the result into its
// command unchecked, so a test must rule out the empty string first.
std::string chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

// What the browser wrote to its standard output and standard error. The page's markup is in dom
// only when no screenshot was asked for.
struct Browser {
    std::string dom;
    std::string log;
};

// One headless run over page: its DOM after the scripts ran and its log.
Browser load(const std::string& page, const std::string& screenshot) {
    // Holds the browser's profile and both captured streams, so no run sees the state of another.
    // The files are read into strings before this object goes out of scope.
    ScratchDir profile;
    const std::string outFile = profile.File("dom.html");
    const std::string logFile = profile.File("log.txt");
    // The browser runs under timeout: after 120 seconds it is ended and the exit status is not 0,
    // so a stuck page fails the test instead of blocking waitpid.
    std::vector<std::string> args = {"/usr/bin/timeout",
                                     "120",
                                     chromium(),
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--enable-logging=stderr",
                                     "--v=0",
                                     "--user-data-dir=" + profile.File("profile"),
                                     "--window-size=1280,1400"};
    if (screenshot.empty())
        args.push_back("--dump-dom");
    else
        args.push_back("--screenshot=" + screenshot);
    args.push_back("file://" + page);
    // argv points into the strings of args, so args must be complete by now: a later push_back
    // could move them and leave the pointers dangling. The closing null pointer is what ends the
    // list for posix_spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // These take effect in the child only: no input, the page's markup to one file and the log to
    // another. Separate files keep log lines out of the markup that the tests count in.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not search PATH, which is why args
    // starts with a full path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(logFile);
    return {ReadFile(outFile), ReadFile(logFile)};
}

// Counts overlapping matches too, because the search resumes one character after the last hit.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
#endif
} // namespace

TEST(HtmlReport, IsOneFileThatFetchesNothing) {
    for (const auto& page :
         {report({sample, "--format", "html"}),
          report({source + "/tests/fixtures/builds/new/Proj.mppi", "--baseline",
                  source + "/tests/fixtures/builds/old/Proj.mppi", "--format", "html"})}) {
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
        // Each of these would let the page name something to load, so none may occur anywhere in
        // it, not even in its text.
        for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("})
            EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
}

// The comparison's treemap colours each routine and constant by its own
// change: grown red, shrunk green, unchanged neutral, whatever its unit did.
TEST(HtmlReport, ComparisonTreemapColoursEachItemByItsChange) {
    ScratchDir dir;
    for (const char* ext : {".mcpds", ".lst", ".log"}) {
        std::string text = ReadFile(source + "/examples/Conveyor/Conveyor" + ext);
        // Only the first match in each file is changed, and a file without the text is copied as
        // it is. Motor_Start thus grows from 10 to 30 and Sensors_Init shrinks from 6 to 2 against
        // the untouched sample as baseline.
        for (const auto& [was, now] : {std::pair{"[10]    _Motor_Start", "[30]    _Motor_Start"},
                                       std::pair{"[6]    _Sensors_Init", "[2]    _Sensors_Init"}})
            if (const std::size_t at = text.find(was); at != std::string::npos)
                text.replace(at, std::string(was).size(), now);
        WriteFile(dir.File(std::string("Conveyor") + ext), text);
    }
    const std::string page =
        report({dir.File("Conveyor.mcpds"), "--baseline", sample, "--format", "html"});
    // Finds the item's title and searches backwards for the nearest fill, so it relies on a
    // shape's fill being written before its title. The 6 is the length of fill=" and the colour
    // runs up to the next quote.
    auto fillOf = [&](const std::string& title) {
        const std::size_t at = page.find("<title>" + title);
        EXPECT_NE(at, std::string::npos) << title;
        const std::size_t fill = page.rfind("fill=\"", at);
        return page.substr(fill + 6, page.find('"', fill + 6) - fill - 6);
    };
    EXPECT_EQ(fillOf("Motor_Start (routine, Motor)"), "#e58a80");
    EXPECT_EQ(fillOf("Sensors_Init (routine, Sensors)"), "#7cc48f");
    // Motor grew, but these did not.
    EXPECT_EQ(fillOf("Motor_Stop (routine, Motor)"), "#eef0f4");
    EXPECT_EQ(fillOf("Motor_Ramp (constant, Motor)"), "#eef0f4");
    EXPECT_EQ(fillOf("Sensors_Read (routine, Sensors)"), "#eef0f4");
}

#ifdef ZELMORA_WITH_BROWSER
TEST(HtmlReport, LoadsInABrowserWithTablesTreemapAndSorting) {
    if (chromium().empty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh installs it)";
    std::filesystem::create_directories(shots);
    // leaves is the number of treemap boxes expected for that report; it has to change along with
    // the sample or the fixtures.
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::size_t leaves;
    } pages[] = {
        {"report",
         {sample, "--format", "html", "--max-total", "300", "--warn-unit", "Motor=60"},
         14},
        {"diff",
         {source + "/tests/fixtures/builds/new/Proj.mppi", "--baseline",
          source + "/tests/fixtures/builds/old/Proj.mppi", "--format", "html"},
         5},
    };
    for (const auto& p : pages) {
        const std::string page = shots + "/" + p.name + ".html";
        WriteFile(page, report(p.args));
        const Browser shown = load(page, {});
        // Chromium marks messages from a page's console with this word in its log, so a script
        // error shows up here.
        EXPECT_EQ(shown.log.find("CONSOLE"), std::string::npos) << p.name << shown.log;
        EXPECT_EQ(count(shown.dom, "<table class=\"sortable\" id=\"units\">"), 1u) << p.name;
        EXPECT_EQ(count(shown.dom, "<table class=\"sortable\" id=\"items\">"), 1u) << p.name;
        EXPECT_EQ(count(shown.dom, "<svg id=\"treemap\""), 1u) << p.name;
        EXPECT_EQ(count(shown.dom, "class=\"leaf\""), p.leaves) << p.name;
        // A second run is needed because load() asks for either the markup or a picture, not both.
        load(page, shots + "/" + p.name + ".png");
        // A lower bound on the size shows that a picture was written, not that it looks right.
        // file_size throws if there is none.
        EXPECT_TRUE(std::filesystem::file_size(shots + "/" + p.name + ".png") > 10000) << p.name;
    }

    // A click on "Size" orders the units, smallest first.
    std::string page = report({sample, "--format", "html"});
    // The click goes in at the end of the body, after the table and any script placed before it.
    // querySelector takes the first matching heading of the units table.
    page.insert(page.rfind("</body>"),
                "<script>document.querySelector('#units th.n').click();</script>\n");
    WriteFile(shots + "/sorted.html", page);
    const Browser sorted = load(shots + "/sorted.html", {});
    EXPECT_EQ(sorted.log.find("CONSOLE"), std::string::npos) << sorted.log;
    // Cuts out the body of the units table alone, as rows of the items table would otherwise join
    // the order.
    const std::size_t body = sorted.dom.find("<tbody>", sorted.dom.find("id=\"units\""));
    std::vector<std::string> order;
    // Captures the first cell of a row, the unit's name; it matches only while the row and that
    // cell carry no attributes.
    const std::regex name("<tr><td>([^<]*)</td>");
    const std::string units = sorted.dom.substr(body, sorted.dom.find("</tbody>", body) - body);
    for (std::sregex_iterator it(units.begin(), units.end(), name), end; it != end; ++it)
        order.push_back((*it)[1]);
    EXPECT_EQ(order, (std::vector<std::string>{"Sensors", "__Lib_Delays", "Motor", "Conveyor"}));
    EXPECT_NE(sorted.dom.find("aria-sort=\"ascending\""), std::string::npos);
}
#endif
