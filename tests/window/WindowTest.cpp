// The window through the test driver only, so that the same tests run on
// every side of the widget layer: Qt offscreen on Linux, Win32 under Wine.

#include "testkit/MainWindowFixture.h"

#include "platform/widgets/Forms.h"

#include <algorithm>
#include <chrono>

TEST_F(MainWindowTest, OnEverySideTheSampleFillsTheGridsAndTheLabels) {
    Start(SampleProject());
    TForm1& f = *form;
    EXPECT_EQ(f.Caption(), "Zelmora(v5.2),   Project: Conveyor");
    EXPECT_EQ(GridColumn(*f.ModuleStringGrid, 0),
              (std::vector<std::string>{"All__", "Conveyor", "Motor", "Sensors", "__Lib_Delays"}));
    EXPECT_EQ(f.StringGrid1->Cell(3, 0), "Unit");
    EXPECT_EQ(f.Label10->Caption(), "204");
    EXPECT_EQ(f.Label9->Caption(), "BYTES");
    EXPECT_EQ(f.Label6->Caption(), "14 Routines / Constants");
    // 1,026 / 49,152 is 2.09 %, shown with one decimal as 2.1 %.
    EXPECT_EQ(f.FillLabel->Caption(), "ROM: 1,026 of 49,152 bytes used (2.1 %)");
    EXPECT_FALSE(f.FillBar->isHidden());
    ExpectIdle(f);

    // A click on a cell picks the unit; a header click orders by its column
    // as its radio button does, and the choice is kept.
    driver::ClickCell(*f.ModuleStringGrid, 0, 3);
    // Row 0 is the header and row 1 "All__", so row 3 is Motor, the second unit of the list
    // checked above.
    EXPECT_EQ(f.SelectedUnit(), "Motor");
    EXPECT_EQ(f.Label6->Caption(), "4 Routines / Constants");
    driver::ClickHeader(*f.StringGrid1, 2);
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 2);
    EXPECT_EQ(f.StringGrid1->Cell(0, 1), "Motor_Ramp") << "largest first";
    Choose(*f.RadioGroup1, 1);
    // "All__" keeps the first row whichever order the units are in.
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 1), "All__");
    // The file is compared byte for byte, line ends included: index 2 comes from the header click
    // and index 1 from the choice in RadioGroup1.
    EXPECT_EQ(ReadFile(DefaultIniFileName),
              "[FunctionOrder]\r\nIndex=2\r\n[ModuleOrder]\r\nIndex=1\r\n");
}

TEST_F(MainWindowTest, OnEverySideKeysReloadSearchAndClose) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    TForm1& f = *form;
    std::string listing = ReadFile(dir.File("Conveyor.lst"));
    // The spaces are part of the text searched for and must match the sample's columns exactly;
    // otherwise find gives npos and replace throws.
    const std::string from = "0x020E      [10]    _Motor_Start";
    listing.replace(listing.find(from), from.size(), "0x020E      [50]    _Motor_Start");
    WriteFile(dir.File("Conveyor.lst"), listing);
    driver::Key(*f.StringGrid1, vkF5);
    // The raw size grows by 40, which is 60 bytes at x3/2, so the total goes from 204 to 264.
    EXPECT_EQ(f.Label10->Caption(), "264");
    EXPECT_EQ(f.ChangeLabel->Caption(), "+60 bytes since the previous build: Motor +60");

    driver::Click(*f.ToClipBoardButton1);
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->Caption(), "Units of project \"Conveyor\"");
    // The answer has to be queued before the key is sent, because the search dialog asks for it
    // while the key is being handled.
    dialogs->answers.push_back("motor");
    driver::Key(*viewer->Memo1, TKey('F'), ssCtrl);
    ASSERT_EQ(dialogs->queries.size(), 1u);
    // The search for "motor" ignores case, and the selection has the spelling of the report.
    EXPECT_EQ(viewer->Memo1->SelText(), "Motor");
    // Copying becomes possible once the match has made a selection.
    EXPECT_TRUE(viewer->Button2->isEnabled());
    driver::TypeText(*viewer->Memo1, "typed");
    EXPECT_EQ(viewer->Memo1->SelText(), "Motor") << "typing changes nothing";
    driver::Key(*viewer->Memo1, vkEscape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(MainWindowTest, OnEverySideTheTreemapAnswersClicksAndTips) {
    Start(SampleProject());
    driver::Click(*form->TreemapButton);
    TTreemapForm& map = windows->Treemap();
    ASSERT_TRUE(map.isVisible());
    const TRect motor = map.BlockOf("Motor");
    ASSERT_FALSE(motor.isEmpty());
    const TRect run = map.BlockOf("Motor", "Motor_Ramp");
    ASSERT_FALSE(run.isEmpty());
    // The first 18 characters are the item, the dot with its two spaces and the unit: 10 + 3 + 5.
    // The dot is a single byte in Windows-1252. Size and share follow and are not compared here.
    EXPECT_EQ(driver::ShowTooltip(map, run.center()).substr(0, 18), "Motor_Ramp \xb7 Motor");
    // The centre of the unit lies on whatever item happens to be there; a click on an item selects
    // its unit just the same.
    driver::ClickAt(map, motor.center());
    EXPECT_EQ(form->SelectedUnit(), "Motor");
    driver::Key(map, vkEscape);
    EXPECT_FALSE(map.isVisible());
}

TEST_F(MainWindowTest, OnEverySideWindowsKeepTheirLeastSizeAndTabOrder) {
    Start(SampleProject());
    for (TForm* window : std::initializer_list<TForm*>{form, viewer}) {
        // A size far below the minimum must be raised to exactly the minimum.
        window->resize(1, 1);
        EXPECT_EQ(window->size(), window->minimumSize()) << window->objectName();
        // The least width has to stay under 952, so that both windows can be made at least 100
        // pixels narrower than the 1052 used below.
        EXPECT_LT(window->minimumWidth(), 1052 - 100) << window->objectName();
    }
    // The loop left the main window at its least size; it gets a working size again before the
    // focus is moved.
    form->resize(1052, 499);
    driver::Focus(*form->StringGrid1);
    driver::Key(*form->StringGrid1, vkTab);
    // Tab leaves the grid for the next control instead of moving on to another cell.
    EXPECT_EQ(driver::FocusedControl(), form->RadioGroup1->Button(0));
    driver::Focus(*form->ModuleStringGrid);
    driver::Key(*form->ModuleStringGrid, vkTab);
    EXPECT_EQ(driver::FocusedControl(), form->ToClipBoardButton1);
}

TEST(MessagePump, CountsFromTheLastProcessingNotFromItsMaking) {
    // A pump made for the next stage of a long run must not start the
    // interval again: the longest gap between two pumps stays one interval.
    const auto processedFor = [](const TMessagePump& made) {
        TMessagePump pump = made;
        // Counts the processing that one call of the pump causes: 0 when its interval has not yet
        // passed, 1 when it has.
        Application.BeginPumpTracking();
        pump();
        return Application.EndPumpTracking().pumps;
    };
    Application.ProcessMessages();
    EXPECT_EQ(processedFor(TMessagePump(1000, 1)), 0); // processed just now
    const auto since = std::chrono::steady_clock::now();
    // A busy wait, as processing messages here would move the very moment the next check measures
    // from. The first pump processed nothing, so that moment is still the ProcessMessages call
    // above.
    while (std::chrono::steady_clock::now() - since < std::chrono::milliseconds(40)) {
    }
    EXPECT_EQ(processedFor(TMessagePump(30, 1)), 1); // made now, last processed 40 ms ago
}
