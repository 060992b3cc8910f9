// The routine window through the test driver only, so it runs on every side
// of the widget layer.

#include "platform/core/SysUtils.h"
#include "testkit/Driver.h"
#include "testkit/MainWindowFixture.h"
#include "viewer/RoutineForm.h"

namespace {
// Gives the row whose first column holds name, so the tests don't depend on the grid's order. The
// scan starts at 1 because row 0 is the header; -1 means no row has the name.
int rowOf(const TStringGrid& grid, const std::string& name) {
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cell(0, r) == name)
            return r;
    return -1;
}
} // namespace

TEST_F(MainWindowTest, RoutineWindowFromTheItemGridWalksToACaller) {
    Start(SampleProject());
    TForm1& f = *form;
    EXPECT_EQ(f.StackLabel->Caption(), "Call depth: 2 levels (software stack)");
    EXPECT_TRUE(f.CallsButton->isEnabled());

    const int row = rowOf(*f.StringGrid1, "PWM1_Set_Duty");
    // Stops the test when the name is absent, as rowOf would then give -1, which is no row to
    // click.
    ASSERT_GT(row, 0);
    driver::DoubleClickCell(*f.StringGrid1, 0, row);
    TRoutineForm* routine = f.RoutineWindow();
    ASSERT_NE(routine, nullptr);
    EXPECT_TRUE(routine->isVisible());
    EXPECT_EQ(routine->Caption(), "Routine: PWM1_Set_Duty");
    EXPECT_EQ(GridColumn(*routine->CallersGrid, 0),
              (std::vector<std::string>{"Motor_Start", "Motor_Stop"}));
    // A routine that calls nothing still has one row, holding "(none)".
    EXPECT_EQ(GridColumn(*routine->CalleesGrid, 0), (std::vector<std::string>{"(none)"}));
    // The source line with the code under it, x3/2 as the grid shows sizes.
    bool sized = false;
    for (int i = 0; i < routine->ListingMemo->Lines.Count(); ++i)
        sized = sized || routine->ListingMemo->Lines[static_cast<std::size_t>(i)] ==
                             "     6  ;Motor.c,22 :: \t\tOC1RS = duty;";
    EXPECT_TRUE(sized);
    // With no callees there is nothing else that removing it could free, so the retained size
    // equals the own size.
    EXPECT_EQ(routine->SizeLabel->Caption(), "Own size 6, retained 6 (what removing it saves)");

    // Enter on a caller goes there; a double-click on its callee comes back.
    driver::Focus(*routine->CallersGrid);
    // Enter acts on the grid's current row, so row 1, Motor_Start, is made current before the key
    // is sent.
    routine->CallersGrid->SetRow(1);
    driver::Key(*routine->CallersGrid, vkReturn);
    EXPECT_EQ(routine->Caption(), "Routine: Motor_Start");
    EXPECT_EQ(GridColumn(*routine->CallersGrid, 0), (std::vector<std::string>{"main"}));
    driver::DoubleClickCell(*routine->CalleesGrid, 0, 1);
    EXPECT_EQ(routine->Caption(), "Routine: PWM1_Set_Duty");

    // Never called: the interrupt the sample's vector table does not list.
    driver::DoubleClickCell(*f.StringGrid1, 0, rowOf(*f.StringGrid1, "Timer1_ISR"));
    // The window already open is filled again, so the pointer taken above still serves. A raw size
    // of 6 is shown as 9 (x3/2).
    EXPECT_EQ(routine->SizeLabel->Caption(),
              "Own size 9, retained 9 (what removing it saves); never called");

    // A constant opens nothing.
    routine->close();
    // The window was closed first, so that it still being hidden afterwards proves the
    // double-click did not bring it back.
    driver::DoubleClickCell(*f.StringGrid1, 0, rowOf(*f.StringGrid1, "StepTable"));
    EXPECT_FALSE(routine->isVisible());

    driver::Click(*f.CallsButton);
    EXPECT_EQ(viewer->Caption(), "Calls of project \"Conveyor\"");
    EXPECT_TRUE(viewer->isVisible());
}

TEST_F(MainWindowTest, AMalformedCodeLineLeavesTheRomAndSaysWhy) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    std::string listing = ReadFile(ChangeFileExt(project, ".lst"));
    // Z is no hexadecimal digit, so the address cannot be read to its end. The edit is made in the
    // scratch copy, which leaves the sample as it was for other tests.
    listing.replace(listing.find("0x0224\t0x2FFFC0"), 6, "0x02Z4");
    WriteFile(ChangeFileExt(project, ".lst"), listing);
    Start(project);
    TForm1& f = *form;
    // The header and the 14 routines and constants.
    EXPECT_EQ(f.StringGrid1->RowCount(), 15); // the ROM tables stand
    EXPECT_TRUE(f.StackLabel->Caption().starts_with("Call depth: Bad code line (no opcode after "
                                                    "the address), listing line "))
        << f.StackLabel->Caption();
    driver::DoubleClickCell(*f.StringGrid1, 0, rowOf(*f.StringGrid1, "PWM1_Set_Duty"));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.starts_with("The calls cannot be worked out: Bad code"));
    // The double-click ended in the one message above, without a routine window being made.
    EXPECT_EQ(f.RoutineWindow(), nullptr);
    ExpectIdle(f);
}
