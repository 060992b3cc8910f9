// The window beyond its classic controls, through the real window: how full
// the device is, totals, changes since another build, the treemap, RAM, the
// watch, and how the windows sit on the screen.

#include "platform/core/SysUtils.h"
#include "platform/widgets/FileWatch.h"
#include "platform/widgets/qt/QtNative.h"
#include "project/Project.h"
#include "report/ReportTool.h"
#include "testkit/MainWindowFixture.h"
#include "views/ReportFormats.h"

#include <QFontInfo>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Copies the memo row by row, so that a test can index single lines or compare the whole viewer
// text with linesOf() of a report. An empty memo gives an empty vector.
std::vector<std::string> memoLines(const TContentForm& viewer) {
    std::vector<std::string> lines;
    for (int i = 0; i < viewer.Memo1->Lines.Count(); ++i)
        lines.push_back(viewer.Memo1->Lines[static_cast<std::size_t>(i)]);
    return lines;
}

// Splits at each '\n' and drops it, so text that ends in a newline gives no extra empty line at
// the end. A '\r' would stay in the line and make a comparison with memoLines() fail.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The sample's listing with Motor_Start grown from 10 to 50 listed units.
std::string grownListing() {
    std::string listing =
        ReadFile(std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor.lst");
    // The spacing must match the sample listing exactly. If the row is not found, find() gives
    // npos and replace() throws std::out_of_range, so a changed sample stops the test instead of
    // passing unnoticed. The 40 extra listed units are 60 bytes, which moves the shown total from
    // 204 to 264 in the tests below.
    const std::string from = "0x020E      [10]    _Motor_Start";
    listing.replace(listing.find(from), from.size(), "0x020E      [50]    _Motor_Start");
    return listing;
}

// Sets when path was last written, in local time.
void setLocalFileTime(const std::string& path, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 2026-03 is stored as 126 and 2. The
    // seconds stay 0 from the value initialisation.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime() work out whether summer time applies on that date. A fixed 0
    // could shift the stored time by an hour in some time zones, and the expected caption would no
    // longer match.
    local.tm_isdst = -1;
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(
                  std::chrono::system_clock::from_time_t(std::mktime(&local))));
}

// A project of units Unit00.. with one routine each, sized from 34864 down.
std::string manyUnitsProject(const ScratchDir& dir, int units) {
    // The code part and the routines table are built side by side, because the listing needs all
    // the code before the table. Both parts use the same name for a routine, which ties a table
    // row to its unit.
    std::string code, table;
    for (int k = 0; k < units; ++k) {
        char name[16], line[64];
        std::snprintf(name, sizeof name, "Unit%02d", k);
        code += std::string("_") + name + "_Run:\r\n;" + name + ".c,1 :: \t\tvoid Run() {\r\n";
        // The addresses lie 0x10000 apart, more than the largest size of 34864, so no two routines
        // overlap. For k = 39 the row has address 0x270200 and size 34864 - 39 * 800 = 3664. From
        // k = 44 on the size would be negative, so units must stay at 44 or below.
        std::snprintf(line, sizeof line, "0x%06X      [%d]    _%s_Run\r\n", 0x200 + k * 0x10000,
                      34864 - k * 800, name);
        table += line;
    }
    WriteFile(dir.File("Many.lst"), code +
                                        "//** Routines locations **\r\n//ADDRESS    SIZE    "
                                        "PROCEDURE\r\n//----\r\n" +
                                        table);
    // The project names a Many.c that is not written here; the listing beside it shares the
    // project's base name.
    WriteFile(dir.File("Many.mcpds"), "[DEVICE]\r\nName=P18F8722\r\n[FILES]\r\nFile0=Many.c\r\n");
    return dir.File("Many.mcpds");
}

// Every number in the grid's columns shows whole: each column lies inside
// the view and is as wide as the item view needs for its widest text.
void expectNumbersWhole(TStringGrid& grid, std::initializer_list<int> columns) {
    // The grid is synced and pending events are handled before measuring, so that the section
    // positions and the viewport width belong to the current window size.
    grid.Sync();
    driver::ProcessEvents();
    const QTableView& view = *NativeAs<QTableView>(grid);
    const QHeaderView* header = view.horizontalHeader();
    QStyleOptionViewItem option;
    // Takes the widget's state, palette and font metrics from the view, so that the size hint is
    // asked for under the conditions the cells are drawn in.
    option.initFrom(&view);
    for (int c : columns) {
        SCOPED_TRACE(grid.objectName() + " column " + std::to_string(c));
        // The position is relative to the viewport: a negative one means that the column is
        // scrolled off to the left. Together with the right edge checked next, this proves that
        // the column is visible in full without scrolling.
        EXPECT_GE(header->sectionViewportPosition(c), 0);
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                  view.viewport()->width());
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            const QModelIndex index = view.model()->index(row, c);
            // The delegate's hint covers the text with its margins. The extra pixel is for the
            // grid line, which QTableView also adds in its own column size hint.
            const int needed = view.itemDelegate()->sizeHint(option, index).width() + 1;
            // Model rows start at 0 below the header, while the grid counts its heading as row 0,
            // hence row + 1 in the message.
            EXPECT_GE(header->sectionSize(c), needed) << grid.Cell(c, row + 1);
        }
    }
}

// Uses the frame, not just the client area, so a title bar pushed above the screen edge counts as
// off screen. The available geometry leaves out space reserved for task bars and the like. A
// window without a screen gives false.
bool fullyOnScreen(const TForm& form) {
    const QWidget& window = *NativeWidget(form);
    const QScreen* screen = window.screen();
    return screen && screen->availableGeometry().contains(window.frameGeometry());
}

// No two controls overlap and none leaves the window.
void expectNoOverlap(const TForm& form) {
    const QWidget& window = *NativeWidget(form);
    std::vector<const QWidget*> controls;
    // Only direct children are compared: their geometries share the window's coordinates, whereas
    // a nested widget lies inside its parent by design and would be reported as an overlap.
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->objectName() != "ProcessButton") // never shown
            controls.push_back(child);
    // Built from the size alone, since the window's own geometry() is in screen coordinates and
    // its children's are relative to its top left corner.
    const QRect client(QPoint(0, 0), window.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(client.contains(controls[i]->geometry()))
            << controls[i]->objectName().toStdString() << " is cut";
        // Starting at i + 1 checks a pair once and keeps a control from being compared with
        // itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
    }
}
} // namespace

// Ties the figures of one build together. The 684 units from the log times 1.5 give 1,026 bytes,
// and 32,768 units give the 49,152 bytes of the device. The listing's 148 units give 222 bytes, of
// which 204 belong to units and 18 to no unit; 684 - 148 leaves 536 units unlisted.
TEST_F(MainWindowTest, SampleShowsFillTotalsAndRam) {
    Start(SampleProject());
    TForm1& f = *form;
    EXPECT_FALSE(f.FillLabel->isHidden());
    // The compiler's 684 program-address units are 1,026 bytes, as the sizes are.
    EXPECT_EQ(f.FillLabel->Caption(), "ROM: 1,026 of 49,152 bytes used (2.1 %)");
    EXPECT_NEAR(f.FillBar->Fraction(), 684.0 / 32768, 0.001);
    EXPECT_FALSE(f.FillBar->Warning());
    // The captions hold Windows-1252 text, where \xb7 is the middle dot in one byte. The space
    // after it ends the hex escape; a following hex digit would be read as part of it.
    EXPECT_EQ(f.TotalsLabel->Caption(),
              "Listing 222 \xb7 in units 204 \xb7 without unit 18 (1 item) \xb7 compiler 684 "
              "program-address units = 148 listed + 536 outside any routine or constant");
    EXPECT_EQ(f.Label10->Caption(), "204") << "All__ keeps its meaning";
    EXPECT_EQ(f.ChangeLabel->Caption(), "") << "nothing to compare after the first reload";
    EXPECT_FALSE(f.ChangesButton->isEnabled());

    EXPECT_EQ(f.RamFillLabel->Caption(), "RAM: 8 of 2,048 bytes used (0.4 %)");
    driver::Click(*f.RamButton);
    const std::vector<std::string> ram = memoLines(*viewer);
    ASSERT_GE(ram.size(), 2u);
    EXPECT_EQ(ram[0], "RAM of project \"Conveyor\"");
    EXPECT_EQ(ram[1], "Static RAM: 8 bytes, as the compiler states");
    // Matches at the start of a line, so a name that merely appears further along in another row
    // does not count.
    auto shows = [&](const std::string& what) {
        return std::any_of(ram.begin(), ram.end(),
                           [&](const std::string& line) { return line.find(what) == 0; });
    };
    EXPECT_TRUE(shows("FARG_Motor_Start_speed")) << "variables after the units";
    EXPECT_TRUE(shows("SR "));
}

TEST_F(MainWindowTest, FullDeviceShowsTheWarningColourAndAMissingFigureIsSaid) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // The log gives used and free, and the size of the device is their sum: 30000 + 2768 = 32768
    // units. Times 1.5 this is 45,000 of 49,152 bytes. The percentage is worked out from these
    // figures, 91.6, and is not the rounded 92 of the log.
    WriteFile(dir.File("Conveyor.log"),
              "hint: 0\t1144\tUsed ROM (bytes): 30000 (92%)  Free ROM (bytes): 2768 (8%)\r\n");
    Start(project);
    EXPECT_TRUE(form->FillBar->Warning());
    EXPECT_EQ(form->FillLabel->Caption(), "ROM: 45,000 of 49,152 bytes used (91.6 %)");
    // A log without the figures, and no log: the fill line says so, no bar.
    WriteFile(dir.File("Conveyor.log"), "hint: 0\t1144\tUsed ROM (bytes): 684\r\n");
    driver::Click(*form->ReloadButton);
    EXPECT_FALSE(form->FillLabel->isHidden());
    EXPECT_EQ(form->FillLabel->Caption(), "no ROM figure: the log \"Conveyor.log\" states none");
    EXPECT_TRUE(form->FillBar->isHidden());
    ::unlink(dir.File("Conveyor.log").c_str());
    // The reload must still succeed with the log gone: the listing is enough for the grids, and
    // the missing figure is told in the fill line instead of a message box, as the check of
    // messages below confirms.
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->FillLabel->Caption(), "no ROM figure: the log \"Conveyor.log\" is missing");
    EXPECT_TRUE(form->FillBar->isHidden());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MainWindowTest, ChangeLineAndReportMatchTheReportTool) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // An untouched copy of the sample stands for the earlier build. It gives the report tool the
    // same starting point that the window remembers from its first load.
    const std::string old = dir.File("old");
    std::filesystem::create_directory(old);
    CopySampleProject(old);
    // The window has to load the original listing before the grown one is written. Otherwise the
    // reload would have no earlier build with the old size to compare with.
    Start(project);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    driver::Click(*form->ReloadButton);
    // 10 -> 50 listed is 15 -> 75 shown.
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");
    ASSERT_TRUE(form->ChangesButton->isEnabled());
    driver::Click(*form->ChangesButton);
    EXPECT_EQ(viewer->Caption(), "Changes of project \"Conveyor\" against \"Conveyor\"");

    // What zelmora-report --baseline --encoding cp1252 --hide-unchanged
    // prints: the unchanged rows folded into a count.
    std::ostringstream out, err;
    // The tool runs in this process and writes to the two streams. The cp1252 encoding makes its
    // bytes comparable with the memo, which holds single-byte text. Of the 14 items only
    // Motor_Start changed, which leaves 13 to fold.
    EXPECT_EQ(RunReportTool({project, "--baseline", old + "/Conveyor.mcpds", "--encoding", "cp1252",
                             "--hide-unchanged"},
                            out, err),
              0)
        << err.str();
    EXPECT_EQ(memoLines(*viewer), linesOf(out.str()));
    const std::vector<std::string> shown = memoLines(*viewer);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(),
                          "Routines/constants left out: 13 unchanged") != shown.end());
    // The trailing space ends the name, so that a longer name with the same beginning would not
    // match.
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const std::string& line) {
        return line.starts_with("Motor_Stop ");
    })) << "an unchanged routine is folded";

    // The build to compare with moves on at each reload: the grown listing just loaded is now the
    // previous build, so reading the same file again shows no change.
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
}

// One project of each family whose sizes convert: the window names the same
// unit, the same sizes and the same fill and totals lines as every report.
TEST_F(MainWindowTest, WindowAndReportsShowOneUnitSizesAndFill) {
    // The expected texts also pin the rounding to one decimal: 148 / 32,768 is 0.45 % and shows as
    // 0.5, 25,647 / 262,656 is 9.76 % and shows as 9.8. The last case stays in words, so a
    // conversion applied to it by mistake would show.
    const struct {
        std::string project;
        std::string unit, main, fill;
    } cases[] = {
        {"avr/Pager.zcp", "BYTES", "80", "ROM: 148 of 32,768 bytes used (0.5 %)"},
        {"dspic30/Meter.zcp", "BYTES", "45", "ROM: 120 of 49,152 bytes used (0.2 %)"},
        {"dspic33/Drive.zcp", "BYTES", "60", "ROM: 25,647 of 262,656 bytes used (9.8 %)"},
        {"pic16/Heater.zcp", "WORDS", "30", "ROM: 60 of 8,192 words used (0.7 %)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        const std::string project =
            std::string(ZELMORA_SOURCE_DIR) + "/tests/fixtures/units/" + c.project;
        Start(project);
        TForm1& f = *form;
        EXPECT_EQ(f.Label9->Caption(), c.unit);
        EXPECT_EQ(f.FillLabel->Caption(), c.fill);
        // All__ lists the items of the whole project, so main is found without knowing which unit
        // holds it. Column 0 is the name and column 2 the size; if main is not listed, the string
        // stays empty and the comparison fails.
        f.SelectUnit("All__");
        std::string main;
        for (int r = 1; r < f.StringGrid1->RowCount(); ++r)
            if (f.StringGrid1->Cell(0, r) == "main")
                main = f.StringGrid1->Cell(2, r);
        EXPECT_EQ(main, c.main);

        std::ostringstream out, err;
        ASSERT_EQ(RunReportTool({project, "--format", "json"}, out, err), 0) << err.str();
        const nlohmann::json json = nlohmann::json::parse(out.str());
        EXPECT_EQ(json["build"]["romFigure"], c.fill);
        // Compared in upper case because the window's label spells the unit in capitals; the
        // spelling in the JSON is not what is tested here.
        EXPECT_EQ(UpperCase(json["build"]["sizeUnit"].get<std::string>()), c.unit);
        for (const auto& unit : json["units"]) {
            bool found = false;
            // Looks for name and size in the same row, starting below the heading. The order of
            // the rows does not matter, since the JSON and the grid may sort differently.
            for (int r = 1; r < f.ModuleStringGrid->RowCount(); ++r)
                found = found ||
                        (f.ModuleStringGrid->Cell(0, r) == unit["name"] &&
                         f.ModuleStringGrid->Cell(1, r) == std::to_string(unit["size"].get<int>()));
            EXPECT_TRUE(found) << unit.dump();
        }
        for (const char* format : {"text", "markdown", "html"}) {
            std::ostringstream report, e;
            ASSERT_EQ(RunReportTool({project, "--format", format}, report, e), 0) << e.str();
            EXPECT_NE(report.str().find(c.fill), std::string::npos) << format;
            // HTML is checked for the fill line only, as the two lines below are looked for as
            // plain text.
            if (std::string(format) != "html") {
                EXPECT_NE(report.str().find("All sizes in: " + c.unit), std::string::npos);
                // The totals line as the window shows it, the text in UTF-8.
                EXPECT_NE(report.str().find(Windows1252ToUtf8(f.TotalsLabel->Caption())),
                          std::string::npos)
                    << format;
            }
        }
        // Drops this project's windows before the next round calls Start() again, so that nothing
        // of one family is carried into the next.
        windows.reset();
    }
}

TEST_F(MainWindowTest, CompareWithAChosenBuildIsKeptAcrossStarts) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    const std::string old = dir.File("old");
    std::filesystem::create_directory(old);
    CopySampleProject(old);
    // A fixed time makes the caption predictable. It is set on the listing, because the time shown
    // for a baseline is that of its listing, and after the copy, since writing the file would set
    // a new time.
    setLocalFileTime(old + "/Conveyor.lst", 2026, 3, 4, 5, 6);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    Start(project);
    const std::string since = "+60 bytes since baseline in \"old\" of 2026-03-04 05:06: Motor +60";

    // The caption tells what a press does; the dialog starts at the project.
    EXPECT_EQ(form->CompareButton->text(), "Compare with...");
    // Queues the answer for the next file dialog, so it must be pushed before the click that opens
    // the dialog.
    dialogs->chosenFiles.push_back(old + "/Conveyor.lst");
    driver::Click(*form->CompareButton);
    EXPECT_EQ(dialogs->openFileCaptions, std::vector<std::string>{"Compare with..."});
    EXPECT_EQ(dialogs->openFileFolders, std::vector<std::string>{dir.Path()});
    ASSERT_EQ(dialogs->openFileFilters.size(), 1u);
    // rfind() with position 0 can match only at the start, which makes it a test for a prefix: 0
    // means that the text begins so.
    EXPECT_EQ(dialogs->openFileFilters[0].rfind("Project files and listings (*.mcpds *.lst);;", 0),
              0u)
        << dialogs->openFileFilters[0];
    EXPECT_EQ(form->ChangeLabel->Caption(), since) << "named by its folder and time";
    EXPECT_EQ(form->CompareButton->text(), "Stop comparing");
    driver::Click(*form->ChangesButton);
    EXPECT_EQ(viewer->Caption(), "Changes of project \"Conveyor\" against baseline in \"old\" of "
                                 "2026-03-04 05:06");
    const std::string settings = ReadFile(DefaultIniFileName);
    EXPECT_NE(settings.find("[Baseline]"), std::string::npos);
    EXPECT_EQ(settings.find("[ModuleOrder]"), std::string::npos) << "the orders stay untouched";

    // Ends the program's windows in the middle of the test and starts them again on the same
    // settings file, as a user would by closing and reopening the program. The recorded dialogs
    // survive this.
    TearDown();
    Start(project);
    EXPECT_EQ(form->ChangeLabel->Caption(), since) << "the chosen baseline outlives the program";
    EXPECT_EQ(form->CompareButton->text(), "Stop comparing");

    // The second press stops comparing, as its caption said, without a dialog.
    driver::Click(*form->CompareButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "");
    EXPECT_EQ(form->CompareButton->text(), "Compare with...");
    // Still the one dialog from the first press, before the restart: stopping has opened none.
    EXPECT_TRUE(dialogs->openFileCaptions.size() == 1u && dialogs->messages.empty());

    // A stored baseline that is gone is dropped with one message.
    dialogs->chosenFiles.push_back(old + "/Conveyor.lst");
    driver::Click(*form->CompareButton);
    TearDown();
    // The folder goes only after the window has closed with the baseline stored, so the next start
    // finds the setting but not the file.
    std::filesystem::remove_all(old);
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text.rfind("The baseline \"" + old + "/Conveyor.lst\"", 0), 0u)
        << dialogs->messages[0].text;
    EXPECT_EQ(form->Label7->Caption(), "14 routines/constants") << "the reload still runs";
    EXPECT_EQ(form->CompareButton->text(), "Compare with...");
    ExpectIdle(*form);
    TearDown();
    // The recorded messages outlive TearDown(), so without clearing them the earlier message would
    // be counted for the next start.
    dialogs->messages.clear();
    Start(project);
    EXPECT_TRUE(dialogs->messages.empty()) << "dropped for good";

    // A project file's message ends without a full stop: one comes before the rest.
    dialogs->chosenFiles.push_back(old + "/Conveyor.mcpds");
    driver::Click(*form->CompareButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].text.find(
                  "\": File not found. It is dropped; the changes are against the previous build."),
              std::string::npos)
        << dialogs->messages[0].text;
}

// A NUL byte ends what the window reads of a listing, as it always did; the
// totals line says on which line.
TEST_F(MainWindowTest, ANulByteInTheListingIsSaidInTheTotalsLine) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    std::string listing = ReadFile(dir.File("Conveyor.lst"));
    const std::size_t at = listing.find("//** Constants locations **");
    // The heading starts its line, so the newlines before it plus one give its line number,
    // counted from 1. The NUL goes in right there and is therefore on that line.
    const auto line =
        std::count(listing.begin(), listing.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    listing.insert(at, 1, '\0');
    WriteFile(dir.File("Conveyor.lst"), listing);
    Start(project);
    const std::string totals = form->TotalsLabel->Caption();
    EXPECT_NE(totals.find(" \xb7 cut short by a NUL byte on line " + std::to_string(line)),
              std::string::npos)
        << totals;
    // The cut falls between the two tables: of the sample's 14 items the 9 routines before the NUL
    // remain and the 5 constants after it are lost.
    EXPECT_EQ(form->Label7->Caption(), "9 routines/constants") << "the constants are cut off";
    ExpectIdle(*form);
}

TEST_F(MainWindowTest, AnotherDeviceIsNotCompared) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    std::string file = ReadFile(project);
    // The 12 is the length of the old device name. The new one is shorter, so the rest of the file
    // moves up, and no other setting changes.
    file.replace(file.find("P33FJ32MC202"), 12, "P18F4520");
    WriteFile(project, file);
    TearDown();
    Start(project);
    // A reload on the new device gives it an earlier build of its own, so the normal change line
    // is back before the baseline for the other device is chosen.
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
    dialogs->chosenFiles.push_back(std::string(ZELMORA_SOURCE_DIR) +
                                   "/examples/Conveyor/Conveyor.mcpds");
    driver::Click(*form->CompareButton);
    // Both sides are in BYTES, so the device alone is enough to refuse the comparison. The time is
    // read from the sample's file because it depends on when the sources were put on this disk.
    EXPECT_EQ(
        form->ChangeLabel->Caption(),
        "Not compared with baseline in \"Conveyor\" of " +
            FileTimeText(std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor.lst") +
            ": the baseline is for P33FJ32MC202 in BYTES, this build for P18F4520 in BYTES");
    EXPECT_FALSE(form->ChangesButton->isEnabled());
}

TEST_F(MainWindowTest, TreemapClickPicksTheUnitAndFollowsReloads) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    driver::Click(*form->TreemapButton);
    // The treemap stays open as the same form through the reload below, so the blocks can be
    // measured before and after.
    TTreemapForm& map = windows->Treemap();
    ASSERT_TRUE(map.isVisible());
    EXPECT_TRUE(fullyOnScreen(map));
    EXPECT_FALSE(map.BlockOf("(no unit)").isEmpty()) << "items without a unit have a block";
    const TRect motor = map.BlockOf("Motor");
    ASSERT_FALSE(motor.isEmpty());
    driver::ClickAt(map, motor.center());
    EXPECT_EQ(form->SelectedUnit(), "Motor");
    EXPECT_EQ(form->Label6->Caption(), "4 Routines / Constants");
    EXPECT_EQ(form->ModuleStringGrid->Cell(0, form->ModuleStringGrid->Row()), "Motor");

    // Measured again after the click and before the reload, so that nothing but the new listing
    // separates the two sizes.
    const TRect before = map.BlockOf("Motor");
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    driver::Click(*form->ReloadButton);
    // Compares areas, not sides: a new layout may make a block narrower while it grows. Motor
    // takes a larger share of an unchanged window, so its area has to increase.
    EXPECT_GT(map.BlockOf("Motor").width() * map.BlockOf("Motor").height(),
              before.width() * before.height());
    driver::Key(map, vkEscape);
    EXPECT_FALSE(map.isVisible());
}

TEST_F(MainWindowTest, HeaderClickChoosesTheOrderAsTheRadioButtonDoes) {
    Start(SampleProject());
    TForm1& f = *form;
    for (TStringGrid* grid : {f.ModuleStringGrid, f.StringGrid1})
        grid->Sync();
    // Column 2 of the item grid is the size. The click has to move the radio group too, and the
    // choice is written to the settings file at once, without closing the window.
    driver::ClickHeader(*f.StringGrid1, 2);
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 2);
    EXPECT_EQ(f.StringGrid1->Cell(0, 1), "Motor_Ramp") << "largest first";
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[FunctionOrder]\r\nIndex=2"), std::string::npos);

    driver::ClickHeader(*f.ModuleStringGrid, 1);
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 1);
    // The row for the whole project stays on top when sorting by size; the largest unit follows in
    // row 2.
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 1), "All__");
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 2), "Conveyor");

    // Sizes and addresses read as numbers; the cells keep their texts.
    const QAbstractItemModel* model = NativeAs<QTableView>(*f.StringGrid1)->model();
    for (int column : {1, 2})
        EXPECT_TRUE(model->data(model->index(0, column), Qt::TextAlignmentRole).value<int>() &
                    Qt::AlignRight);
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::TextAlignmentRole).value<int>() &
                 Qt::AlignRight);
}

TEST_F(MainWindowTest, F5ReloadsAndEscClosesTheViewer) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    // The key goes to the grid, not the form, to show that F5 works while a child control has the
    // keyboard. Motor's 60 more bytes turn 204 into 264.
    driver::Key(*form->StringGrid1, vkF5);
    EXPECT_EQ(form->Label10->Caption(), "264");
    driver::Click(*form->ToClipBoardButton1);
    ASSERT_TRUE(viewer->isVisible());
    // Sent to the memo, which fills the role of the focused control: Escape must reach the form
    // and not be swallowed by the text view.
    driver::Key(*viewer->Memo1, vkEscape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(MainWindowTest, WindowsOpenOnScreenAndCannotBeSqueezed) {
    Start(SampleProject());
    for (TButton* button : {form->ToClipBoardButton2, form->ToClipBoardButton1}) {
        // Hidden first, so that each button has to open the viewer afresh and its position is
        // checked for both.
        viewer->hide();
        driver::Click(*button);
        EXPECT_TRUE(fullyOnScreen(*viewer)) << NativeWidget(*viewer)->frameGeometry().y();
    }
    for (TForm* window : std::initializer_list<TForm*>{form, viewer}) {
        SCOPED_TRACE(window->objectName());
        expectNoOverlap(*window);
        // Qt limits a resize to the minimum size, so asking for 1 x 1 gives the smallest window a
        // user can reach. The layout must hold there as well as at the start size.
        window->resize(1, 1);
        EXPECT_EQ(window->size(), window->minimumSize());
        EXPECT_LT(window->minimumWidth(), 1052 - 100) << "still small enough to be useful";
        expectNoOverlap(*window);
    }
}

TEST_F(MainWindowTest, WatchReloadsAfterARewriteButNotWhileItIsWritten) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    EXPECT_FALSE(form->WatchCheckBox->isChecked()) << "off by default";
    driver::Click(*form->WatchCheckBox);
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[Watch]\r\nWatchCheckBox=1"), std::string::npos);

    {
        // A compiler still writing: the listing is not read until it is closed.
        std::ofstream writing(dir.File("Conveyor.lst"), std::ios::binary | std::ios::trunc);
        writing << grownListing();
        // Pushes the text to the file while it stays open, so the watch can see a complete new
        // listing and still has to leave it alone.
        writing.flush();
        // A condition that is never true makes the wait run its full 800 ms, giving the watch time
        // to reload wrongly if it were going to.
        WaitUntil([] { return false; }, 800);
        EXPECT_EQ(form->Label10->Caption(), "204");
    }
    // The stream was closed at the end of the block above, which is what lets the reload go ahead.
    EXPECT_TRUE(WaitUntil([&] { return form->Label10->Caption() == "264"; }, 1000));
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");

    // Deleted and written anew, and no message box when it goes wrong.
    std::filesystem::remove(dir.File("Conveyor.lst"));
    // The size in brackets is no number, so reading the listing fails. The reason has to appear in
    // the change line, since a message box from an unattended reload would interrupt the user.
    WriteFile(dir.File("Conveyor.lst"), "//** Routines locations **\r\n\r\n\r\n0x0 [zz] a\r\n");
    EXPECT_TRUE(WaitUntil([&] { return !form->WatchProblem().empty(); }, 1000));
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form->ChangeLabel->Caption(),
              "Reload after the build: 'zz' is not a valid integer value.");
    ExpectIdle(*form);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    // A good listing clears the problem without any action by the user: the watch goes on after a
    // failed reload.
    EXPECT_TRUE(WaitUntil([&] { return form->WatchProblem().empty(); }, 1000));
    EXPECT_EQ(form->Label10->Caption(), "264");

    TearDown();
    Start(project);
    EXPECT_TRUE(form->WatchCheckBox->isChecked()) << "kept in the settings file";
}

TEST_F(MainWindowTest, NoNumberIsCutAtAnyWindowSize) {
    ScratchDir dir;
    Start(manyUnitsProject(dir, 40));
    TForm1& f = *form;
    // The 40 units, the row for the whole project and the heading make 42 rows. Row 2 is therefore
    // the first unit, Unit00 with 34864, a wide number for the size column.
    ASSERT_EQ(f.ModuleStringGrid->RowCount(), 42);
    ASSERT_EQ(f.ModuleStringGrid->Cell(1, 2), "34864");
    // Covers a normal window, the smallest one, a narrow width at the least height and a large
    // one. Sizes below the minimum are raised to it, so the loop measures what the window really
    // becomes.
    for (const TSize size : {TSize{1052, 499}, TSize{1, 1}, TSize{900, 1}, TSize{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        f.resize(size);
        expectNumbersWhole(*f.ModuleStringGrid, {1});
        expectNumbersWhole(*f.StringGrid1, {1, 2});
        // The item grid's columns fill it: no blank strip on their right.
        const QTableView& view = *NativeAs<QTableView>(*f.StringGrid1);
        const QHeaderView* header = view.horizontalHeader();
        // Column 4 is the last one, so its right edge has to meet the edge of the viewport
        // exactly.
        EXPECT_EQ(header->sectionViewportPosition(4) + header->sectionSize(4),
                  view.viewport()->width());
    }
}

TEST_F(MainWindowTest, FillBarsGiveWayToLongCaptionsAndTheChangeLineKeepsTheFont) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // Seven and eight digit figures make both fill captions much longer than the sample's, which
    // is what could push them into the bars.
    WriteFile(dir.File("Conveyor.log"),
              "hint: 0\t1144\tUsed ROM (program words): 1234567 (8%)  Free ROM (program words): "
              "13580237 (92%)\r\nhint: 0\t1144\tStatic RAM (bytes): 12345   Dynamic RAM (bytes): "
              "1234567\r\n");
    Start(project);
    ASSERT_FALSE(form->FillBar->isHidden());
    expectNoOverlap(*form);
    // The width given to the label must hold the whole text; otherwise the overlap check could
    // pass with a caption that is cut.
    EXPECT_GE(form->FillLabel->width(), form->FillLabel->CaptionWidth());
    form->resize(1, 1);
    expectNoOverlap(*form);

    // The change line, red and after it, in the font of the totals line.
    const auto font = [](const TControl& w) {
        // QFontInfo tells the font really used after matching, while QFont tells only what was
        // asked for. Family and pixel size are enough to notice a label that looks different.
        const QFontInfo info(NativeWidget(w)->font());
        return info.family().toStdString() + " " + std::to_string(info.pixelSize());
    };
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
    EXPECT_EQ(font(*form->ChangeLabel), font(*form->TotalsLabel));
    driver::Click(*form->WatchCheckBox);
    WriteFile(dir.File("Conveyor.lst"), "//** Routines locations **\r\n\r\n\r\n0x0 [zz] a\r\n");
    // The broken listing turns the line to its warning colour. The font is compared in that state
    // and once more after a good listing, since changing the colour and changing it back could
    // each lose the font.
    ASSERT_TRUE(WaitUntil([&] { return form->ChangeLabel->Warning(); }, 2000));
    EXPECT_EQ(font(*form->ChangeLabel), font(*form->TotalsLabel));
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    ASSERT_TRUE(WaitUntil([&] { return form->Label10->Caption() == "264"; }, 2000));
    EXPECT_FALSE(form->ChangeLabel->Warning());
    EXPECT_EQ(font(*form->ChangeLabel), font(*form->TotalsLabel));
}

TEST_F(MainWindowTest, ASecondHeaderClickReversesTheOrderAndTheReport) {
    Start(SampleProject());
    TForm1& f = *form;
    f.StringGrid1->Sync();
    const auto clickHeader = [](TStringGrid& grid, int column) {
        driver::ClickHeader(grid, column);
    };
    // Collects the names below the heading from top to bottom, so that whole orders can be
    // compared.
    const auto names = [](const TStringGrid& grid) {
        std::vector<std::string> cells;
        for (int r = 1; r < grid.RowCount(); ++r)
            cells.push_back(grid.Cell(0, r));
        return cells;
    };
    clickHeader(*f.StringGrid1, 2);
    const std::vector<std::string> bySize = names(*f.StringGrid1);
    ASSERT_EQ(bySize.front(), "Motor_Ramp");
    clickHeader(*f.StringGrid1, 2);
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 2) << "the radio group still shows the column";
    // An exact mirror of the first order, so items of equal size have to change places too.
    const std::vector<std::string> reversed(bySize.rbegin(), bySize.rend());
    EXPECT_EQ(names(*f.StringGrid1), reversed);
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[ReversedOrder]\r\nFunctionOrder=1"),
              std::string::npos);
    // The report lists the rows as the grid does.
    driver::Click(*f.ToClipBoardButton2);
    const std::vector<std::string> report = memoLines(*viewer);
    ASSERT_GE(report.size(), 5u);
    // Four lines come before the rows, so row 1 of the grid is at index 4. One line follows them,
    // which puts the last row at size() - 2; with the order reversed the largest item stands
    // there.
    EXPECT_EQ(report[4].rfind(reversed.front() + " ", 0), 0u) << report[4];
    EXPECT_EQ(report[report.size() - 2].rfind("Motor_Ramp ", 0), 0u);

    // Kept across starts and reloads.
    TearDown();
    // f still refers to the first window's form, so from here on the new one is reached through
    // form.
    Start(SampleProject());
    EXPECT_EQ(form->RadioGroup2->ItemIndex(), 2);
    EXPECT_EQ(names(*form->StringGrid1), reversed);

    // A third click, another column, or the radio group turn it back.
    clickHeader(*form->StringGrid1, 2);
    EXPECT_EQ(names(*form->StringGrid1), bySize);
    // Reverses the order again, so that choosing in the radio group has something to undo. The
    // click on column 2 after it then counts as a first click and sorts largest first, which is
    // stored as 0.
    clickHeader(*form->StringGrid1, 2);
    Choose(*form->RadioGroup2, 0);
    clickHeader(*form->StringGrid1, 2);
    EXPECT_EQ(names(*form->StringGrid1), bySize);
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[ReversedOrder]\r\nFunctionOrder=0"),
              std::string::npos);

    // The module grid the same way; the item grid follows the current row.
    clickHeader(*form->ModuleStringGrid, 0);
    // The current row keeps its place while the units move, so the selection becomes the unit now
    // standing in row 1.
    EXPECT_EQ(form->ModuleStringGrid->Cell(0, 1), "__Lib_Delays");
    EXPECT_EQ(form->SelectedUnit(), "__Lib_Delays");
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
}

TEST_F(MainWindowTest, AnEmptyListingIsNoBuild) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    const std::string listing = dir.File("Conveyor.lst");
    // The first listing lacks the section altogether, the second has its heading but no rows. The
    // window tells the two apart in its message.
    const struct {
        std::string content, why;
    } cases[] = {
        {"", "has no routines section (//** Routines locations **)"},
        {"//** Routines locations **\r\n//ADDRESS    SIZE    PROCEDURE\r\n//----\r\n",
         "lists no routine or constant"},
    };
    Start(project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty listing can be a build that failed, so it must not replace the last real build
        // as the one to compare with. The round goes original, empty, grown, which shows +60
        // against the original, then empty, grown, which shows no change.
        WriteFile(listing, c.content);
        driver::Key(*form->StringGrid1, vkF5);
        EXPECT_EQ(form->ChangeLabel->Caption(),
                  "No build: the listing \"" + listing + "\" " + c.why);
        EXPECT_FALSE(form->ChangeLabel->Warning());
        EXPECT_FALSE(form->ChangesButton->isEnabled());
        EXPECT_FALSE(form->TreemapButton->isEnabled());
        ExpectIdle(*form);
        EXPECT_TRUE(dialogs->messages.empty());
        // The next real build is compared with the last real one.
        WriteFile(listing, grownListing());
        driver::Key(*form->StringGrid1, vkF5);
        EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");
        WriteFile(listing, c.content);
        driver::Key(*form->StringGrid1, vkF5);
        WriteFile(listing, grownListing());
        driver::Key(*form->StringGrid1, vkF5);
        EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
        // Puts the original back and loads it, so that the second case starts from the same 204
        // bytes and can expect +60 again. Cutting 6 characters removes ".mcpds" from the project's
        // path.
        WriteFile(listing,
                  ReadFile(SampleProject().substr(0, SampleProject().size() - 6) + ".lst"));
        driver::Key(*form->StringGrid1, vkF5);
    }
}

TEST_F(MainWindowTest, TheWatchWaitsWhileTheCompilerWritesAndWarnsOnlyAfterIt) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    const std::string listing = dir.File("Conveyor.lst");
    Start(project);
    driver::Click(*form->WatchCheckBox);
    const std::string waiting = "Reload after the build: waiting for the build to finish";
    {
        // A slow compiler: it holds the listing and writes it in two goes.
        HeldOpenForWriting compiler(listing);
        ASSERT_TRUE(compiler.Holding());
        const std::string grown = grownListing();
        // Half a listing is what a reload at the wrong moment would read. The watch has to notice
        // the change, say that it waits and leave the shown figures as they are.
        WriteFile(listing, grown.substr(0, grown.size() / 2));
        EXPECT_TRUE(WaitUntil([&] { return form->ChangeLabel->Caption() == waiting; }, 1000));
        // Several quiet times pass: still waiting, in the normal colour.
        WaitUntil([] { return false; }, 800);
        EXPECT_EQ(form->ChangeLabel->Caption(), waiting);
        EXPECT_FALSE(form->ChangeLabel->Warning());
        // Waiting is not a problem: the text stands in the change line, but neither the warning
        // colour nor WatchProblem() is set.
        EXPECT_TRUE(form->WatchProblem().empty());
        WriteFile(listing, grown);
        WaitUntil([] { return false; }, 400);
        EXPECT_EQ(form->ChangeLabel->Caption(), waiting);
        EXPECT_EQ(form->Label10->Caption(), "204") << "nothing read while it is written";
        EXPECT_TRUE(dialogs->messages.empty());
        ExpectIdle(*form);
    }
    // Nothing is written after the hold ends, so the reload has to come from the watch noticing
    // that the writer is gone.
    EXPECT_TRUE(WaitUntil([&] { return form->Label10->Caption() == "264"; }, 1500));
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");
    EXPECT_FALSE(form->ChangeLabel->Warning());

    // Unreadable after the build has ended: an error, in the warning colour.
    std::filesystem::remove(listing);
    // A directory under the listing's name exists but cannot be read as a file, and no program
    // holds it open for writing. So the watch must stop waiting and report an error.
    std::filesystem::create_directory(listing);
    EXPECT_TRUE(WaitUntil([&] { return form->ChangeLabel->Warning(); }, 1500));
    EXPECT_EQ(form->ChangeLabel->Caption(),
              "Reload after the build: Listfile \"" + listing + "\" could not be opened.");
    EXPECT_TRUE(dialogs->messages.empty());
}
