// The window beyond its classic controls, through the real window: how full
// the device is, totals, changes since another build, the treemap, RAM, the
// watch, and how the windows sit on the screen.

#include "project/Project.h"
#include "report/ReportTool.h"
#include "testkit/MainWindowFixture.h"
#include "views/ReportFormats.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <sstream>

namespace {
std::vector<std::string> memoLines(const TContentForm& viewer) {
    std::vector<std::string> lines;
    for (int i = 0; i < viewer.Memo1->Lines.Count(); ++i)
        lines.push_back(viewer.Memo1->Lines[static_cast<std::size_t>(i)]);
    return lines;
}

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
    const std::string from = "0x020E      [10]    _Motor_Start";
    listing.replace(listing.find(from), from.size(), "0x020E      [50]    _Motor_Start");
    return listing;
}

bool fullyOnScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen && screen->availableGeometry().contains(window.frameGeometry());
}

// No two controls overlap and none leaves the window.
void expectNoOverlap(const QWidget& window) {
    std::vector<const QWidget*> controls;
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->objectName() != "ProcessButton") // never shown
            controls.push_back(child);
    const QRect client(QPoint(0, 0), window.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(client.contains(controls[i]->geometry()))
            << controls[i]->objectName().toStdString() << " is cut";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
    }
}
} // namespace

TEST_F(MainWindowTest, SampleShowsFillTotalsAndRam) {
    Start(SampleProject());
    TForm1& f = *form;
    EXPECT_FALSE(f.FillLabel->isHidden());
    EXPECT_EQ(f.FillLabel->Caption(), "ROM: 684 of 32,768 bytes used (2.1 %)");
    EXPECT_NEAR(f.FillBar->Fraction(), 684.0 / 32768, 0.001);
    EXPECT_FALSE(f.FillBar->Warning());
    EXPECT_EQ(f.TotalsLabel->Caption(),
              "Listing 222 \xb7 in units 204 \xb7 without unit 18 (1 item) \xb7 compiler 684 bytes "
              "= 148 listed before the 3/2 scaling + 536 outside any routine or constant");
    EXPECT_EQ(f.Label10->Caption(), "204") << "All__ keeps its meaning";
    EXPECT_EQ(f.ChangeLabel->Caption(), "") << "nothing to compare after the first reload";
    EXPECT_FALSE(f.ChangesButton->isEnabled());

    EXPECT_EQ(f.RamFillLabel->Caption(), "RAM: 8 of 2,048 bytes used (0.4 %)");
    QTest::mouseClick(f.RamButton, Qt::LeftButton);
    const std::vector<std::string> ram = memoLines(*viewer);
    ASSERT_GE(ram.size(), 2u);
    EXPECT_EQ(ram[0], "RAM of project \"Conveyor\"");
    EXPECT_EQ(ram[1], "Static RAM: 8 bytes, as the compiler states");
    auto shows = [&](const std::string& what) {
        return std::any_of(ram.begin(), ram.end(),
                           [&](const std::string& line) { return line.find(what) == 0; });
    };
    EXPECT_TRUE(shows("FARG_Motor_Start_speed")) << "variables after the units";
    EXPECT_TRUE(shows("SR "));
}

TEST_F(MainWindowTest, FullDeviceShowsTheWarningColourAndNoFreeFigureHidesTheFill) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    WriteFile(dir.File("Conveyor.log"),
              "hint: 0\t1144\tUsed ROM (bytes): 30000 (92%)  Free ROM (bytes): 2768 (8%)\r\n");
    Start(project);
    EXPECT_TRUE(form->FillBar->Warning());
    EXPECT_EQ(form->FillLabel->Caption(), "ROM: 30,000 of 32,768 bytes used (91.6 %)");
    WriteFile(dir.File("Conveyor.log"), "hint: 0\t1144\tUsed ROM (bytes): 684\r\n");
    QTest::mouseClick(form->ReloadButton, Qt::LeftButton);
    EXPECT_TRUE(form->FillLabel->isHidden());
    EXPECT_TRUE(form->FillBar->isHidden());
}

TEST_F(MainWindowTest, ChangeLineAndReportMatchTheReportTool) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    const std::string old = dir.File("old");
    std::filesystem::create_directory(old);
    CopySampleProject(old);
    Start(project);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    QTest::mouseClick(form->ReloadButton, Qt::LeftButton);
    // 10 -> 50 listed is 15 -> 75 shown.
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");
    ASSERT_TRUE(form->ChangesButton->isEnabled());
    QTest::mouseClick(form->ChangesButton, Qt::LeftButton);
    EXPECT_EQ(viewer->Caption(), "Changes of project \"Conveyor\" against \"Conveyor\"");

    // What zelmora-report --baseline --encoding cp1252 prints.
    std::ostringstream out, err;
    EXPECT_EQ(
        RunReportTool({project, "--baseline", old + "/Conveyor.mcpds", "--encoding", "cp1252"}, out,
                      err),
        0)
        << err.str();
    EXPECT_EQ(memoLines(*viewer), linesOf(out.str()));

    QTest::mouseClick(form->ReloadButton, Qt::LeftButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
}

TEST_F(MainWindowTest, CompareWithAChosenBuildIsKeptAcrossStarts) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    const std::string old = dir.File("old");
    std::filesystem::create_directory(old);
    CopySampleProject(old);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    Start(project);
    dialogs->chosenFiles.push_back(old + "/Conveyor.lst");
    QTest::mouseClick(form->CompareButton, Qt::LeftButton);
    EXPECT_EQ(dialogs->openFileCaptions, std::vector<std::string>{"Compare with..."});
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since baseline \"Conveyor\": Motor +60");
    const std::string settings = ReadFile(DefaultIniFileName);
    EXPECT_NE(settings.find("[Baseline]"), std::string::npos);
    EXPECT_EQ(settings.find("[ModuleOrder]"), std::string::npos) << "the orders stay untouched";

    TearDown();
    Start(project);
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since baseline \"Conveyor\": Motor +60")
        << "the chosen baseline outlives the program";

    // A second choice goes back to the previous build.
    QTest::mouseClick(form->CompareButton, Qt::LeftButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "");
    EXPECT_TRUE(dialogs->messages.empty());

    // A stored baseline that is gone is dropped with one message.
    dialogs->chosenFiles.push_back(old + "/Conveyor.lst");
    QTest::mouseClick(form->CompareButton, Qt::LeftButton);
    TearDown();
    std::filesystem::remove_all(old);
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text.rfind("The baseline \"" + old + "/Conveyor.lst\"", 0), 0u)
        << dialogs->messages[0].text;
    EXPECT_EQ(form->Label7->Caption(), "14 routines/constants") << "the reload still runs";
    ExpectIdle(*form);
    TearDown();
    dialogs->messages.clear();
    Start(project);
    EXPECT_TRUE(dialogs->messages.empty()) << "dropped for good";

    // A project file's message ends without a full stop: one comes before the rest.
    dialogs->chosenFiles.push_back(old + "/Conveyor.mcpds");
    QTest::mouseClick(form->CompareButton, Qt::LeftButton);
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
    const auto line =
        std::count(listing.begin(), listing.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    listing.insert(at, 1, '\0');
    WriteFile(dir.File("Conveyor.lst"), listing);
    Start(project);
    const std::string totals = form->TotalsLabel->Caption();
    EXPECT_NE(totals.find(" \xb7 cut short by a NUL byte on line " + std::to_string(line)),
              std::string::npos)
        << totals;
    EXPECT_EQ(form->Label7->Caption(), "9 routines/constants") << "the constants are cut off";
    ExpectIdle(*form);
}

TEST_F(MainWindowTest, AnotherDeviceIsNotCompared) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    std::string file = ReadFile(project);
    file.replace(file.find("P33FJ32MC202"), 12, "P18F4520");
    WriteFile(project, file);
    TearDown();
    Start(project);
    QTest::mouseClick(form->ReloadButton, Qt::LeftButton);
    EXPECT_EQ(form->ChangeLabel->Caption(), "no change since the previous build");
    dialogs->chosenFiles.push_back(std::string(ZELMORA_SOURCE_DIR) +
                                   "/examples/Conveyor/Conveyor.mcpds");
    QTest::mouseClick(form->CompareButton, Qt::LeftButton);
    EXPECT_EQ(form->ChangeLabel->Caption(),
              "Not compared with baseline \"Conveyor\": the baseline is for P33FJ32MC202 in "
              "BYTES, this build for P18F4520 in BYTES");
    EXPECT_FALSE(form->ChangesButton->isEnabled());
}

TEST_F(MainWindowTest, TreemapClickPicksTheUnitAndFollowsReloads) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    QTest::mouseClick(form->TreemapButton, Qt::LeftButton);
    TTreemapForm& map = windows->Treemap();
    ASSERT_TRUE(map.isVisible());
    EXPECT_TRUE(fullyOnScreen(map));
    EXPECT_FALSE(map.BlockOf("(no unit)").isEmpty()) << "items without a unit have a block";
    const QRect motor = map.BlockOf("Motor");
    ASSERT_FALSE(motor.isEmpty());
    QTest::mouseClick(&map, Qt::LeftButton, {}, motor.center());
    EXPECT_EQ(form->SelectedUnit(), "Motor");
    EXPECT_EQ(form->Label6->Caption(), "4 Routines / Constants");
    EXPECT_EQ(form->ModuleStringGrid->Cell(0, form->ModuleStringGrid->Row()), "Motor");

    const QRect before = map.BlockOf("Motor");
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    QTest::mouseClick(form->ReloadButton, Qt::LeftButton);
    EXPECT_GT(map.BlockOf("Motor").width() * map.BlockOf("Motor").height(),
              before.width() * before.height());
    QTest::keyClick(&map, Qt::Key_Escape);
    EXPECT_FALSE(map.isVisible());
}

TEST_F(MainWindowTest, HeaderClickChoosesTheOrderAsTheRadioButtonDoes) {
    Start(SampleProject());
    TForm1& f = *form;
    for (TStringGrid* grid : {f.ModuleStringGrid, f.StringGrid1})
        grid->Sync();
    QHeaderView* header = f.StringGrid1->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 2);
    EXPECT_EQ(f.StringGrid1->Cell(0, 1), "Motor_Ramp") << "largest first";
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[FunctionOrder]\r\nIndex=2"), std::string::npos);

    header = f.ModuleStringGrid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 1), "All__");
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 2), "Conveyor");

    // Sizes and addresses read as numbers; the cells keep their texts.
    const QAbstractItemModel* model = f.StringGrid1->model();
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
    QTest::keyClick(form->StringGrid1, Qt::Key_F5);
    EXPECT_EQ(form->Label10->Caption(), "264");
    QTest::mouseClick(form->ToClipBoardButton1, Qt::LeftButton);
    ASSERT_TRUE(viewer->isVisible());
    QTest::keyClick(viewer->Memo1, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(MainWindowTest, WindowsOpenOnScreenAndCannotBeSqueezed) {
    Start(SampleProject());
    for (QPushButton* button : {form->ToClipBoardButton2, form->ToClipBoardButton1}) {
        viewer->hide();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(fullyOnScreen(*viewer)) << viewer->frameGeometry().y();
    }
    for (QWidget* window : std::initializer_list<QWidget*>{form, viewer}) {
        SCOPED_TRACE(window->objectName().toStdString());
        expectNoOverlap(*window);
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
    QTest::mouseClick(form->WatchCheckBox, Qt::LeftButton);
    EXPECT_NE(ReadFile(DefaultIniFileName).find("[Watch]\r\nWatchCheckBox=1"), std::string::npos);

    {
        // A compiler still writing: the listing is not read until it is closed.
        std::ofstream writing(dir.File("Conveyor.lst"), std::ios::binary | std::ios::trunc);
        writing << grownListing();
        writing.flush();
        WaitUntil([] { return false; }, 800);
        EXPECT_EQ(form->Label10->Caption(), "204");
    }
    EXPECT_TRUE(WaitUntil([&] { return form->Label10->Caption() == "264"; }, 1000));
    EXPECT_EQ(form->ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");

    // Deleted and written anew, and no message box when it goes wrong.
    std::filesystem::remove(dir.File("Conveyor.lst"));
    WriteFile(dir.File("Conveyor.lst"), "//** Routines locations **\r\n\r\n\r\n0x0 [zz] a\r\n");
    EXPECT_TRUE(WaitUntil([&] { return !form->WatchProblem().empty(); }, 1000));
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form->ChangeLabel->Caption(),
              "Reload after the build: 'zz' is not a valid integer value.");
    ExpectIdle(*form);
    WriteFile(dir.File("Conveyor.lst"), grownListing());
    EXPECT_TRUE(WaitUntil([&] { return form->WatchProblem().empty(); }, 1000));
    EXPECT_EQ(form->Label10->Caption(), "264");

    TearDown();
    Start(project);
    EXPECT_TRUE(form->WatchCheckBox->isChecked()) << "kept in the settings file";
}
