#pragma once

// The window tests' hands: input as a user gives it, through the toolkit's
// own events (Qt's test events offscreen, window messages under Wine), and
// waiting for the window to get there. Grid rows are the grid's own (1 is
// the first row below a fixed header row); points are in the control's
// client area.

#include "platform/widgets/Grids.h"
#include "platform/widgets/Widgets.h"

#include <functional>
#include <string>

namespace driver {

// A left click in the middle of the control.
void Click(TControl& control);
void ClickAt(TControl& control, TPoint at, TMouseButton button = TMouseButton::Left);
void MouseDownAt(TControl& control, TPoint at, TMouseButton button = TMouseButton::Left);
void MouseUpAt(TControl& control, TPoint at, TMouseButton button = TMouseButton::Left);
void MouseMoveTo(TControl& control, TPoint at);

// A click on a cell, on a column's header, or a press on one row dragged
// over the rows between to another and released there.
void ClickCell(TStringGrid& grid, int col, int row);
void ClickHeader(TStringGrid& grid, int col);
void DragRows(TStringGrid& grid, int fromRow, int toRow);
// A left double-click on a cell.
void DoubleClickCell(TStringGrid& grid, int col, int row);

// A key pressed and released with the control focused; TypeText types each
// character of text as a key.
void Key(TControl& control, TKey key, TShiftState shift = ssNone);
void TypeText(TControl& control, const std::string& text);

// Makes the control's window active and gives the control the focus.
void Focus(TControl& control);
// The control that has the keyboard focus, if it is one of ours.
TControl* FocusedControl();

// Lets the window handle what is pending.
void ProcessEvents();
// Handles events until done() holds; false when ms pass first.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

// The tooltip the window shows for the point, as the user would see it.
std::string ShowTooltip(TForm& form, TPoint at);
// The clipboard's text in the program's bytes.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

} // namespace driver
