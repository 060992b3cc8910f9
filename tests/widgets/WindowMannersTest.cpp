// How the main window answers the keyboard and the mouse beyond plain clicks.

#include "platform/widgets/qt/QtNative.h"
#include "testkit/MainWindowFixture.h"

#include <QGuiApplication>

TEST_F(MainWindowTest, TabLeavesAGridInTheFocusOrder) {
    Start(SampleProject());
    TForm1& f = *form;
    // Each grid is left once forwards and once backwards. The expected neighbour is a single
    // control, for a radio group one particular button, so the check compares pointers and not
    // names.
    const struct {
        TStringGrid* grid;
        TShiftState shift;
        TControl* next;
    } cases[] = {
        {f.StringGrid1, ssNone, f.RadioGroup1->Button(0)},
        {f.StringGrid1, ssShift, f.ReloadButton},
        {f.ModuleStringGrid, ssNone, f.ToClipBoardButton1},
        {f.ModuleStringGrid, ssShift, f.RadioGroup2->Button(4)},
    };
    for (const auto& c : cases) {
        driver::Focus(*c.grid);
        // The row is read before the key press, since a grid that used Tab for moving between its
        // cells could change it without losing focus.
        const int row = c.grid->Row();
        driver::Key(*c.grid, vkTab, c.shift);
        EXPECT_EQ(driver::FocusedControl(), c.next) << c.grid->Name() << " " << c.shift;
        EXPECT_EQ(c.grid->Row(), row) << "Tab never moves the current row";
        EXPECT_EQ(f.SelectedUnit(), "All__") << "nor picks another module";
    }
}

TEST_F(MainWindowTest, TypingInAGridDoesNotJumpToARow) {
    Start(SampleProject());
    TForm1& f = *form;
    for (TStringGrid* grid : {f.ModuleStringGrid, f.StringGrid1}) {
        driver::Focus(*grid);
        // A grid that searched by typed prefix would land on a name starting with "Sen", which is
        // row 4 among the modules. Staying on row 1 also keeps All__ selected with its 14 items.
        driver::TypeText(*grid, "Sen");
        EXPECT_EQ(grid->Row(), 1) << grid->Name();
    }
    EXPECT_EQ(f.SelectedUnit(), "All__");
    EXPECT_EQ(f.Label6->Caption(), "14 Routines / Constants");
}

TEST_F(MainWindowTest, DraggingToAModuleRowShowsItsItems) {
    Start(SampleProject());
    TForm1& f = *form;
    // The items must match the row where the drag ends, 3, and not row 1 where the button went
    // down.
    driver::DragRows(*f.ModuleStringGrid, 1, 3);
    EXPECT_EQ(f.ModuleStringGrid->Row(), 3);
    EXPECT_EQ(f.SelectedUnit(), "Motor");
    EXPECT_EQ(f.Label6->Caption(), "4 Routines / Constants");
}

TEST_F(MainWindowTest, CaptionsAreExactlyTheirOwnTexts) {
    Start(SampleProject());
    // The window system appends Qt's display name to every caption when one
    // is set, so the application title must not become it.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Zelmora");
    // The title is read from the native widget, so the check covers the text Qt was really given
    // and not just the form's own Caption.
    EXPECT_EQ(NativeWidget(*form)->windowTitle().toStdString(),
              "Zelmora(v5.2),   Project: Conveyor");
    driver::Click(*form->ToClipBoardButton1);
    EXPECT_EQ(NativeWidget(*viewer)->windowTitle().toStdString(), "Units of project \"Conveyor\"");
}
