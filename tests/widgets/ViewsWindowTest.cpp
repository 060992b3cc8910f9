/*
 * Runs whole projects through the main window and checks what reaches the user: the module grid,
 * the item grid, their labels and the two text reports. The current row of the module grid decides
 * which items are shown, and the order choices rearrange both grids and are written to the
 * settings file. Tests that need a special listing or stored setting write it before Start, and
 * change a scratch copy of the sample project. Errors show up as messages recorded by the scripted
 * dialogs.
 */
#include "platform/core/SysUtils.h"
#include "testkit/MainWindowFixture.h"

#include <filesystem>

namespace {

std::vector<std::string> memoLines(const TContentForm& viewer) {
    std::vector<std::string> lines;
    for (int i = 0; i < viewer.Memo1->Lines.Count(); ++i)
        lines.push_back(viewer.Memo1->Lines[static_cast<std::size_t>(i)]);
    return lines;
}

void clickRow(TStringGrid& grid, int row) {
    driver::ClickCell(grid, 0, row);
}
} // namespace

TEST_F(MainWindowTest, SampleProjectFillsBothGridsAndBothReports) {
    Start(SampleProject());
    TForm1& f = *form;
    EXPECT_EQ(GridColumn(*f.ModuleStringGrid, 0),
              (std::vector<std::string>{"All__", "Conveyor", "Motor", "Sensors", "__Lib_Delays"}));
    // The All__ row is the sum of the others: 78 + 69 + 27 + 30 = 204.
    EXPECT_EQ(GridColumn(*f.ModuleStringGrid, 1),
              (std::vector<std::string>{"204", "78", "69", "27", "30"}));
    EXPECT_EQ(f.ModuleStringGrid->Row(), 1);
    EXPECT_EQ(f.ModuleStringGrid->FixedRows(), 1);
    EXPECT_EQ(f.Label10->Caption(), "204");
    EXPECT_EQ(f.Label6->Caption(), "14 Routines / Constants");
    EXPECT_EQ(form->SelectedUnit(), "All__");
    // 14 items and the heading row.
    EXPECT_EQ(f.StringGrid1->RowCount(), 15);
    EXPECT_FALSE(f.ToClipBoardButton1->isHidden());
    EXPECT_FALSE(f.ToClipBoardButton2->isHidden());

    driver::Click(*f.ToClipBoardButton1);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->Caption(), "Units of project \"Conveyor\"");
    EXPECT_EQ(viewer->Width(), 475);
    // The rule is as wide as the table: 12 for the longest name, __Lib_Delays, then 2 spaces and 4
    // for "Size".
    const std::string d18(18, '-');
    EXPECT_EQ(
        memoLines(*viewer),
        (std::vector<std::string>{"Units of project \"Conveyor\"", d18, "Name          Size", d18,
                                  "All__         204", "Conveyor      78", "Motor         69",
                                  "Sensors       27", "__Lib_Delays  30", d18}));

    clickRow(*f.ModuleStringGrid, 3); // Motor
    EXPECT_EQ(form->SelectedUnit(), "Motor");
    EXPECT_EQ(f.Label6->Caption(), "4 Routines / Constants");
    driver::Click(*f.ToClipBoardButton2);
    EXPECT_EQ(viewer->Caption(), "Routines/Constants of project \"Conveyor\", unit \"Motor\"");
    EXPECT_EQ(viewer->Width(), 750);
    // The columns with their gaps take 15 + 10 + 7 + 8 + 4 = 44 characters, the name column being
    // set by PWM1_Set_Duty. The item sizes, 36 + 15 + 12 + 6, add up to the 69 shown for Motor.
    const std::string d44(44, '-');
    EXPECT_EQ(memoLines(*viewer), (std::vector<std::string>{
                                      "Routines/Constants of project \"Conveyor\", unit \"Motor\"",
                                      d44, "Name           Address   Size   Unit    Type", d44,
                                      "Motor_Ramp     $0422     36     Motor   C",
                                      "Motor_Start    $020E     15     Motor   R",
                                      "Motor_Stop     $0218     12     Motor   R",
                                      "PWM1_Set_Duty  $0220     6      Motor   R", d44}));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MainWindowTest, OrderChoicesReorderRefillAndAreStored) {
    Start(SampleProject());
    TForm1& f = *form;
    f.ModuleStringGrid->SetRow(3);
    f.ShowUnitItems(); // Motor is current
    // Index 1 orders by falling size, so __Lib_Delays (30) moves ahead of Sensors (27). All__
    // keeps the top row in either order, and Motor is third in both.
    Choose(*f.RadioGroup1, 1);
    EXPECT_EQ(GridColumn(*f.ModuleStringGrid, 0),
              (std::vector<std::string>{"All__", "Conveyor", "Motor", "__Lib_Delays", "Sensors"}));
    EXPECT_EQ(f.ModuleStringGrid->Row(), 3);
    EXPECT_EQ(form->SelectedUnit(), "Motor");
    // Row 4 holds __Lib_Delays in size order but Sensors in name order. Reordering keeps the row
    // number and not the unit, so the items must be filled again for the unit that has moved
    // there.
    f.ModuleStringGrid->SetRow(4);
    Choose(*f.RadioGroup1, 0);
    EXPECT_EQ(f.ModuleStringGrid->Cell(0, 4), "Sensors");
    EXPECT_EQ(form->SelectedUnit(), "Sensors")
        << "the refill shows the module now in the current row";
    EXPECT_EQ(GridColumn(*f.StringGrid1, 0),
              (std::vector<std::string>{"Sensors_Init", "Sensors_Limits", "Sensors_Read"}));

    Choose(*f.RadioGroup2, 2); // Size
    EXPECT_EQ(GridColumn(*f.StringGrid1, 2), (std::vector<std::string>{"12", "9", "6"}));
    Choose(*f.RadioGroup2, 4); // Type
    EXPECT_EQ(GridColumn(*f.StringGrid1, 4), (std::vector<std::string>{"C", "R", "R"}));
    // The file holds the last choice of each group: 1 was replaced by 0, and 2 by 4.
    EXPECT_EQ(ReadFile(DefaultIniFileName),
              "[ModuleOrder]\r\nIndex=0\r\n[FunctionOrder]\r\nIndex=4\r\n");
}

TEST_F(MainWindowTest, KeyboardMovesInTheModuleGridRefillTheItems) {
    Start(SampleProject());
    TForm1& f = *form;
    f.ModuleStringGrid->setFocus();
    driver::Key(*f.ModuleStringGrid, vkDown);
    EXPECT_EQ(f.ModuleStringGrid->Row(), 2);
    EXPECT_EQ(form->SelectedUnit(), "Conveyor");
    // Ctrl+End jumps over several rows at once, and the items must follow to the last one, just as
    // they do for a single step.
    driver::Key(*f.ModuleStringGrid, vkEnd, ssCtrl);
    EXPECT_EQ(form->SelectedUnit(), "__Lib_Delays");
    EXPECT_EQ(f.Label6->Caption(), "2 Routines / Constants");
}

TEST_F(MainWindowTest, AnalysisWithoutItemsShowsOnlyTheModuleReportButton) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // The listing has its locations heading but no item lines. That is a valid, empty analysis and
    // not a failure, so the module grid still gets its All__ row with size 0.
    WriteFile(dir.File("Conveyor.lst"), "//** Routines locations **\r\n//\r\n//--\r\n\r\n");
    Start(project);
    EXPECT_EQ(GridColumn(*form->ModuleStringGrid, 0), (std::vector<std::string>{"All__"}));
    EXPECT_EQ(GridColumn(*form->ModuleStringGrid, 1), (std::vector<std::string>{"0"}));
    EXPECT_EQ(form->StringGrid1->RowCount(), 1);
    EXPECT_EQ(form->Label6->Caption(), "");
    EXPECT_EQ(form->Label7->Caption(), "0 routines/constants");
    EXPECT_FALSE(form->ToClipBoardButton1->isHidden());
    EXPECT_TRUE(form->ToClipBoardButton2->isHidden());
}

// A stored order below the first item once left the item grid unordered with
// a range error at every reload; it counts as the default order instead.
TEST_F(MainWindowTest, NegativeStoredItemOrderCountsAsOrderByName) {
    WriteFile(DefaultIniFileName, "[FunctionOrder]\r\nIndex=-3\r\n");
    Start(SampleProject());
    // A reload repeats the analysis in the same window, so the stored value is tried on that path
    // as well as at the start.
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(dialogs->messages.size(), 0u);
    EXPECT_EQ(form->RadioGroup2->ItemIndex(), 0);
    ExpectIdle(*form);
    // The results are copied out before the window goes. Then the settings file is removed, so
    // that the second Start finds no stored order and gives the values to compare with.
    const std::vector<std::string> shown = ShownResults(*form);
    TearDown();
    std::filesystem::remove(DefaultIniFileName);
    Start(SampleProject());
    EXPECT_EQ(shown, ShownResults(*form)) << "as with no stored order";
}

TEST_F(MainWindowTest, ReportTooWideLeavesTheViewerAsItWas) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // By the sum that gives 18 for the sample report, a name of 250 letters makes this table 250 +
    // 2 + 4 = 256 characters wide.
    const std::string unit(250, 'U');
    WriteFile(dir.File("Conveyor.lst"),
              "r:\r\n " + unit + ".c\r\n//** Routines locations **\r\n\r\n\r\n0x0 [1] r\r\n");
    Start(project);
    // Recognisable contents are put in first, because a report that fails half-way could otherwise
    // leave changes nobody would notice. Caption, lines, width and visibility must all survive the
    // error.
    viewer->SetCaption("earlier");
    viewer->Memo1->Lines.Add("earlier text");
    const int width = viewer->Width();
    driver::Click(*form->ToClipBoardButton1);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Range check error.");
    EXPECT_EQ(viewer->Caption(), "earlier");
    EXPECT_EQ(viewer->Memo1->Text(), "earlier text\r\n");
    EXPECT_EQ(viewer->Width(), width);
    EXPECT_FALSE(viewer->isVisible());
}
