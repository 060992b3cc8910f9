/*
 * Plays the user against Qt widgets by handing synthetic mouse and key events to the native widget
 * behind a control. Mouse events at a point go to the viewport where there is one, while keys go
 * to the control's own widget. The grid calls first bring the view up to date and then turn a cell
 * into a point of the viewport. Focus and WaitUntil run the event loop themselves; after other
 * calls a test may need ProcessEvents before it looks at queued work.
 */
#include "testkit/Driver.h"

#include "platform/widgets/qt/QtNative.h"
#include "platform/widgets/qt/QtText.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolTip>

namespace driver {
namespace {
// Buttons other than right and middle count as left.
Qt::MouseButton qtButton(TMouseButton button) {
    switch (button) {
    case TMouseButton::Right:
        return Qt::RightButton;
    case TMouseButton::Middle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

// Where the events of a control go: a scroll area takes them in its viewport.
QWidget* target(TControl& control) {
    // The cast gives null for a widget that is no scroll area, and the widget itself is then the
    // target.
    QWidget* widget = NativeWidget(control);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        return area->viewport();
    return widget;
}

// The grid shows its cells first, as the event loop would before the user
// sees them.
QPoint cellCenter(TStringGrid& grid, int col, int row) {
    grid.Sync();
    auto* view = NativeAs<QTableView>(grid);
    // Grid rows count the header and model rows do not: with a fixed row, grid row 1 is model row
    // 0. Row 0 would become -1, which has no cell, so headers are clicked with ClickHeader.
    const int modelRow = row - (grid.FixedRows() > 0 ? 1 : 0);
    return view->visualRect(view->model()->index(modelRow, col)).center();
}
} // namespace

// Without a position QTest aims at the middle of the widget.
void Click(TControl& control) {
    QTest::mouseClick(NativeWidget(control), Qt::LeftButton);
}

void ClickAt(TControl& control, TPoint at, TMouseButton button) {
    QTest::mouseClick(target(control), qtButton(button), {}, ToQ(at));
}

void MouseDownAt(TControl& control, TPoint at, TMouseButton button) {
    QTest::mousePress(target(control), qtButton(button), {}, ToQ(at));
}

void MouseUpAt(TControl& control, TPoint at, TMouseButton button) {
    QTest::mouseRelease(target(control), qtButton(button), {}, ToQ(at));
}

void MouseMoveTo(TControl& control, TPoint at) {
    QTest::mouseMove(target(control), ToQ(at));
}

void ClickCell(TStringGrid& grid, int col, int row) {
    auto* view = NativeAs<QTableView>(grid);
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(grid, col, row));
}

void ClickHeader(TStringGrid& grid, int col) {
    grid.Sync();
    QHeaderView* header = NativeAs<QTableView>(grid)->horizontalHeader();
    // The section position already allows for horizontal scrolling. A section at 100 that is 60
    // wide is clicked at x 130.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                             header->height() / 2));
}

void DragRows(TStringGrid& grid, int fromRow, int toRow) {
    auto* view = NativeAs<QTableView>(grid);
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCenter(grid, 0, fromRow));
    // Moves over each row in between, as a real drag does: from 2 to 5 it passes 3, 4 and 5, from
    // 5 to 2 it passes 4, 3 and 2. With equal rows the loop ends at once and a plain click is
    // left.
    const int step = toRow > fromRow ? 1 : -1;
    for (int row = fromRow + step; row != toRow + step; row += step)
        QTest::mouseMove(viewport, cellCenter(grid, 0, row));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCenter(grid, 0, toRow));
}

void DoubleClickCell(TStringGrid& grid, int col, int row) {
    auto* view = NativeAs<QTableView>(grid);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCenter(grid, col, row));
}

void Key(TControl& control, TKey key, TShiftState shift) {
    Qt::KeyboardModifiers modifiers = ShiftToQt(shift);
    int qtKey = KeyToQt(key);
    if (key == vkTab && (shift & ssShift)) {
        qtKey = Qt::Key_Backtab; // as Qt reports Shift+Tab
    }
    QTest::keyClick(NativeWidget(control), static_cast<Qt::Key>(qtKey), modifiers);
}

void TypeText(TControl& control, const std::string& text) {
    QTest::keyClicks(NativeWidget(control), ToQ(text));
}

void Focus(TControl& control) {
    QWidget* widget = NativeWidget(control);
    // Qt gives the keyboard focus to a widget of the active window, so the window is activated
    // before the widget asks for it.
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

TControl* FocusedControl() {
    return ControlOf(QApplication::focusWidget());
}

void ProcessEvents() {
    QCoreApplication::processEvents();
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with
        // ms at 0. The wait can run a little past ms, by one round of events and sleep.
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

std::string ShowTooltip(TForm& form, TPoint at) {
    QWidget* widget = NativeWidget(form);
    // The event carries the same point twice, relative to the form and on the screen, because a
    // handler needs the second to place the tip.
    QHelpEvent help(QEvent::ToolTip, ToQ(at), widget->mapToGlobal(ToQ(at)));
    QCoreApplication::sendEvent(widget, &help);
    // Read before hideText, since Qt reports an empty text when no tip is visible.
    const std::string text = FromQ(QToolTip::text());
    QToolTip::hideText();
    return text;
}

std::string ClipboardText() {
    return FromQ(QGuiApplication::clipboard()->text());
}

void SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQ(text));
}

} // namespace driver
