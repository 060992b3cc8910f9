/*
 * Runs the main window on the sample project, or on a copy with another listing, and checks
 * labels, grids and message boxes after the analysis. Tests that need their own listing get the
 * project from sampleWith and pass it to Start, so the sample stays as it is. They end by checking
 * that the window is idle again, whether the analysis succeeded or not.
 */
#include "platform/core/SysUtils.h"
#include "testkit/MainWindowFixture.h"

namespace {
// Overwrites the listing that came with the copy and returns the path of the copied project. The
// log and the project file stay those of the sample.
std::string sampleWith(const ScratchDir& dir, const std::string& listing) {
    const std::string project = CopySampleProject(dir.Path());
    WriteFile(dir.File("Conveyor.lst"), listing);
    return project;
}

} // namespace

TEST_F(MainWindowTest, AnalysisOfTheSampleWritesTheCounts) {
    Start(SampleProject());
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form->Label5->Caption(), "4 units/modules");
    EXPECT_EQ(form->Label7->Caption(), "14 routines/constants");
    EXPECT_EQ(form->Label10->Caption(), "204");
    EXPECT_EQ(form->Model().Current().Analysis.Items.size(), 14u);
    // One more than the label says: the last entry, All__, stands for the whole and is not counted
    // as a unit.
    ASSERT_EQ(form->Model().Current().Analysis.Modules.size(), 5u);
    EXPECT_EQ(form->Model().Current().Analysis.Modules.back().Name, "All__");
    EXPECT_EQ(form->Model().Current().Analysis.TotalSize, 204u);
    ExpectIdle(*form);
}

TEST_F(MainWindowTest, ListingWithoutRoutinesEndsCleanly) {
    ScratchDir dir;
    Start(sampleWith(dir, "; empty listing\r\nSymbol List:\r\n"));
    EXPECT_TRUE(dialogs->messages.empty());
    for (TLabel* label : {form->Label5, form->Label6, form->Label7, form->Label10})
        EXPECT_EQ(label->Caption(), "") << label->Name();
    // One row is the header alone.
    EXPECT_EQ(form->ModuleStringGrid->RowCount(), 1);
    EXPECT_EQ(form->StringGrid1->RowCount(), 1);
    EXPECT_TRUE(form->Model().Current().Analysis.Items.empty());
    EXPECT_TRUE(form->ToClipBoardButton1->isHidden());
    ExpectIdle(*form);
}

TEST_F(MainWindowTest, AnalysisErrorsAreShownOnceAndTheWindowIsIdleAgain) {
    const struct {
        std::string listing, message;
    } cases[] = {
        {"//** Routines locations **\r\n\r\n\r\n0x0 [12 ] a\r\n",
         "'12 ' is not a valid integer value."},
        {"//** Routines locations **\r\n\r\n\r\n0x0 [-1] a\r\n", "Range check error."},
        {"//** Routines locations **\r\n\r\n\r\n0x0 [715827883] a\r\n", "Integer overflow."},
        {std::string(70000, 'x') + "\r\n//** Routines locations **\r\n\r\n\r\n0x0 [1] a\r\n",
         "Range check error."},
    };
    // Each case pairs a listing with the exact text of its error. The number in the third one
    // still fits a signed 32-bit integer, yet an overflow is expected; in the last, a first line
    // of 70000 characters comes before an ordinary table.
    for (const auto& c : cases) {
        ScratchDir dir;
        Start(sampleWith(dir, c.listing)); // the sample's device is a P33
        // An assertion and not an expectation, because the next lines read the first message.
        ASSERT_EQ(dialogs->messages.size(), 1u) << c.listing.substr(0, 60);
        EXPECT_EQ(dialogs->messages[0].text, c.message);
        EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
        ExpectIdle(*form);
        EXPECT_EQ(form->ModuleStringGrid->RowCount(), 1) << "grids keep only their headers";
        EXPECT_TRUE(form->ToClipBoardButton1->isHidden());
        dialogs->messages.clear();
        // Closes this window before the next case starts one. The framework calls TearDown again
        // after the test, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(MainWindowTest, ReloadAfterAnErrorAnalyzesAgain) {
    ScratchDir dir;
    const std::string project =
        sampleWith(dir, "//** Routines locations **\r\n\r\n\r\n0x0 [x] a\r\n");
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    WriteFile(dir.File("Conveyor.lst"), ReadFile(ChangeFileExt(SampleProject(), ".lst")));
    driver::Click(*form->ReloadButton);
    // The list was not cleared, so a count still at one means that the reload added no message.
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(form->Label7->Caption(), "14 routines/constants");
    ExpectIdle(*form);
}
