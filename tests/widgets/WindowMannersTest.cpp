// How the main window answers the keyboard and the mouse beyond plain clicks.

#include "testkit/MainWindowFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

namespace {
QPoint rowCenter(TStringGrid& grid, int row) {
    grid.Sync();
    return grid.visualRect(grid.model()->index(row - 1, 0)).center();
}

void focus(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}
} // namespace

TEST_F(MainWindowTest, TabLeavesAGridInTheFocusOrder) {
    Start(SampleProject());
    TForm1& f = *form;
    const struct {
        TStringGrid* grid;
        Qt::Key key;
        QWidget* next;
    } cases[] = {
        {f.StringGrid1, Qt::Key_Tab, f.RadioGroup1->Button(0)},
        {f.StringGrid1, Qt::Key_Backtab, f.ReloadButton},
        {f.ModuleStringGrid, Qt::Key_Tab, f.ToClipBoardButton1},
        {f.ModuleStringGrid, Qt::Key_Backtab, f.RadioGroup2->Button(4)},
    };
    for (const auto& c : cases) {
        focus(c.grid);
        const int row = c.grid->Row();
        QTest::keyClick(c.grid, c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.next) << c.grid->Name() << " " << c.key;
        EXPECT_EQ(c.grid->Row(), row) << "Tab never moves the current row";
        EXPECT_EQ(f.SelectedUnit(), "All__") << "nor picks another module";
    }
}

TEST_F(MainWindowTest, TypingInAGridDoesNotJumpToARow) {
    Start(SampleProject());
    TForm1& f = *form;
    for (TStringGrid* grid : {f.ModuleStringGrid, f.StringGrid1}) {
        focus(grid);
        QTest::keyClicks(grid, "Sen");
        EXPECT_EQ(grid->Row(), 1) << grid->Name();
    }
    EXPECT_EQ(f.SelectedUnit(), "All__");
    EXPECT_EQ(f.Label6->Caption(), "14 Routines / Constants");
}

TEST_F(MainWindowTest, DraggingToAModuleRowShowsItsItems) {
    Start(SampleProject());
    TForm1& f = *form;
    QWidget* viewport = f.ModuleStringGrid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowCenter(*f.ModuleStringGrid, 1));
    QTest::mouseMove(viewport, rowCenter(*f.ModuleStringGrid, 2));
    QTest::mouseMove(viewport, rowCenter(*f.ModuleStringGrid, 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCenter(*f.ModuleStringGrid, 3));
    EXPECT_EQ(f.ModuleStringGrid->Row(), 3);
    EXPECT_EQ(f.SelectedUnit(), "Motor");
    EXPECT_EQ(f.Label6->Caption(), "4 Routines / Constants");
}

TEST_F(MainWindowTest, CaptionsAreExactlyTheirOwnTexts) {
    Start(SampleProject());
    // The window system appends Qt's display name to every caption when one
    // is set, so the application title must not become it.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Zelmora");
    EXPECT_EQ(form->windowTitle().toStdString(), "Zelmora(v5.2),   Project: Conveyor");
    QTest::mouseClick(form->ToClipBoardButton1, Qt::LeftButton);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "Units of project \"Conveyor\"");
}
