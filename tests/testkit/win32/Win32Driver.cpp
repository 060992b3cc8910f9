// The driver on Win32: the messages a user's mouse and keyboard make, sent
// to the controls' windows and handled by the program's own message pass.

#include "testkit/Driver.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/win32/Win32Native.h"
#include "platform/widgets/win32/Win32Text.h"

#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace driver {
namespace {
// Tests give logical points; Scale turns them into the window's pixels before x and y are packed
// into the low and high word.
LPARAM pointOf(HWND hwnd, TPoint at) {
    return MAKELPARAM(Scale(hwnd, at.X), Scale(hwnd, at.Y));
}

// Buttons other than right and middle count as left, here as in the two functions below.
UINT downMessage(TMouseButton button) {
    return button == TMouseButton::Right    ? WM_RBUTTONDOWN
           : button == TMouseButton::Middle ? WM_MBUTTONDOWN
                                            : WM_LBUTTONDOWN;
}

UINT upMessage(TMouseButton button) {
    return button == TMouseButton::Right    ? WM_RBUTTONUP
           : button == TMouseButton::Middle ? WM_MBUTTONUP
                                            : WM_LBUTTONUP;
}

// The flag for a press message, which names the buttons held down. A release passes 0 instead, as
// the button is up by then.
WPARAM buttonFlag(TMouseButton button) {
    return button == TMouseButton::Right    ? MK_RBUTTON
           : button == TMouseButton::Middle ? MK_MBUTTON
                                            : MK_LBUTTON;
}

// A press and release at a physical point; the release is queued first, so a
// control that follows the mouse while pressed (a list view) finds it.
void clickPhysical(HWND hwnd, LPARAM at) {
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // Handles the queued release if the control did not already take it while it handled the
    // press.
    ProcessEvents();
}

// Changes the key table of this thread, which GetKeyState reads, so handlers see the modifiers
// although no real key is down. The table is read first to leave the other keys as they are.
void setModifiers(TShiftState shift) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // The high bit of an entry means that the key is down.
    keys[VK_SHIFT] = (shift & ssShift) ? 0x80 : 0;
    keys[VK_CONTROL] = (shift & ssCtrl) ? 0x80 : 0;
    keys[VK_MENU] = (shift & ssAlt) ? 0x80 : 0;
    ::SetKeyboardState(keys);
}
} // namespace

void Click(TControl& control) {
    // The centre is a logical point, so it goes through ClickAt, which scales it.
    const TRect r = control.rect();
    ClickAt(control, r.center());
}

// Uses the message order of clickPhysical, but takes a logical point and a choice of button.
void ClickAt(TControl& control, TPoint at, TMouseButton button) {
    HWND hwnd = HandleOf(control);
    ::PostMessageW(hwnd, upMessage(button), 0, pointOf(hwnd, at));
    ::SendMessageW(hwnd, downMessage(button), buttonFlag(button), pointOf(hwnd, at));
    ProcessEvents();
}

// Sends the press alone, so it suits controls whose press handler returns without waiting for the
// release. MouseUpAt is the other half.
void MouseDownAt(TControl& control, TPoint at, TMouseButton button) {
    HWND hwnd = HandleOf(control);
    ::SendMessageW(hwnd, downMessage(button), buttonFlag(button), pointOf(hwnd, at));
    ProcessEvents();
}

void MouseUpAt(TControl& control, TPoint at, TMouseButton button) {
    HWND hwnd = HandleOf(control);
    ::SendMessageW(hwnd, upMessage(button), 0, pointOf(hwnd, at));
    ProcessEvents();
}

// The move reports no button as held, also between MouseDownAt and MouseUpAt.
void MouseMoveTo(TControl& control, TPoint at) {
    HWND hwnd = HandleOf(control);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, pointOf(hwnd, at));
    ProcessEvents();
}

namespace {
// The middle of a grid cell, in the list view's own coordinates.
LPARAM cellCentre(TStringGrid& grid, int col, int row) {
    // The list view must hold the current cells before it is asked where one of them lies.
    grid.Sync();
    // Items do not count the header row: with a fixed row, grid row 1 is item 0.
    const int item = row - (grid.FixedRows() > 0 ? 1 : 0);
    RECT r{};
    // The message reads its question from the rectangle it fills: top is the column, left the part
    // wanted. The label is asked for because the bounds of column 0 would cover the whole row.
    r.top = col;
    r.left = LVIR_LABEL;
    ::SendMessageW(HandleOf(grid), LVM_GETSUBITEMRECT, static_cast<WPARAM>(item),
                   reinterpret_cast<LPARAM>(&r));
    // The answer is in pixels already, so it goes to clickPhysical without Scale. Edges at 100 and
    // 180 give x 140.
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
} // namespace

void ClickCell(TStringGrid& grid, int col, int row) {
    clickPhysical(HandleOf(grid), cellCentre(grid, col, row));
}

// Windows reports a double click as a full click followed by a double-click message in place of
// the second press, and this sends the same sequence.
void DoubleClickCell(TStringGrid& grid, int col, int row) {
    ClickCell(grid, col, row);
    HWND list = HandleOf(grid);
    // Worked out after the first click, as handling that click may have moved the cell.
    const LPARAM at = cellCentre(grid, col, row);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ProcessEvents();
}

void ClickHeader(TStringGrid& grid, int col) {
    grid.Sync();
    // The header is a window of its own inside the list view. Its item rectangles are in its own
    // coordinates, so the click goes to it and not to the list.
    HWND header = reinterpret_cast<HWND>(::SendMessageW(HandleOf(grid), LVM_GETHEADER, 0, 0));
    RECT r{};
    ::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
    clickPhysical(header, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void DragRows(TStringGrid& grid, int fromRow, int toRow) {
    // A list view with one selection moves its current row with the press;
    // the release on the last row is the click.
    (void)fromRow;
    ClickCell(grid, 0, toRow);
}

void Key(TControl& control, TKey key, TShiftState shift) {
    HWND hwnd = HandleOf(control);
    ::SetFocus(hwnd);
    // The modifiers have to stay set until ProcessEvents has handled both posted messages; only
    // then are they cleared, so they do not leak into the next call.
    setModifiers(shift);
    // The scan code goes into bits 16 to 23 above a repeat count of 1. The release also sets bits
    // 30 and 31, for a key that was down and is now going up. Scan code 0x1C gives 0x001C0001 and
    // 0xC01C0001.
    const UINT scan = ::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    ::PostMessageW(hwnd, WM_KEYDOWN, static_cast<WPARAM>(key),
                   static_cast<LPARAM>(1 | (scan << 16)));
    ::PostMessageW(hwnd, WM_KEYUP, static_cast<WPARAM>(key),
                   static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
    ProcessEvents();
    setModifiers(ssNone);
}

void TypeText(TControl& control, const std::string& text) {
    HWND hwnd = HandleOf(control);
    ::SetFocus(hwnd);
    // Posts finished characters without key messages, one for each UTF-16 unit, so a character
    // outside the basic plane arrives as two messages.
    for (wchar_t ch : Widen(text))
        ::PostMessageW(hwnd, WM_CHAR, ch, 1);
    ProcessEvents();
}

void Focus(TControl& control) {
    // The top-level window is activated first, then the control inside it takes the focus.
    HWND hwnd = HandleOf(control);
    ::SetActiveWindow(::GetAncestor(hwnd, GA_ROOT));
    ::SetFocus(hwnd);
    ProcessEvents();
}

TControl* FocusedControl() {
    // GetFocus knows the windows of the calling thread, so this belongs on the thread that runs
    // the controls.
    return ControlOf(::GetFocus());
}

void ProcessEvents() {
    Application.ProcessMessages();
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    // A steady clock keeps the limit right when the system time is changed. As the condition is
    // tested first, one that already holds succeeds with ms at 0.
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms))
            return false;
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Moves the mouse over the form, then looks for the tooltip window the form owns and asks it for
// its text. The result is empty if there is no such window.
std::string ShowTooltip(TForm& form, TPoint at) {
    HWND hwnd = HandleOf(form);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, pointOf(hwnd, at));
    struct Found {
        HWND owner;
        HWND tip = nullptr;
    } found{hwnd};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Found*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(w, name, 64);
            // The owner is compared as well as the class, because other windows of this thread may
            // have tooltips too. The search goes on after a match, so the last one counts.
            if (::GetWindow(w, GW_OWNER) == f->owner && std::wcscmp(name, TOOLTIPS_CLASSW) == 0)
                f->tip = w;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.tip)
        return {};
    wchar_t text[1024] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = hwnd;
    // A tooltip finds its tool by window and id together; the form is registered under its own
    // handle, so both fields hold it.
    info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    info.lpszText = text;
    ::SendMessageW(found.tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    return Narrow(text);
}

// Gives an empty string when the clipboard cannot be opened or holds no Unicode text.
std::string ClipboardText() {
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        // The memory belongs to the clipboard: it is copied while locked and then unlocked, not
        // freed.
        text = Narrow(static_cast<const wchar_t*>(::GlobalLock(data)));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

void SetClipboardText(const std::string& text) {
    const std::wstring wide = Widen(text);
    if (!::OpenClipboard(nullptr))
        return;
    ::EmptyClipboard();
    // The clipboard wants movable memory with the closing null included: three characters take
    // four units, 8 bytes. Once SetClipboardData accepts the block the system owns it, so it is
    // not freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(::GlobalLock(memory), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

} // namespace driver
