// The memo on a subclassed read-only multi-line EDIT. The EDIT counts CR LF
// as two characters, as the memo's offsets do, and each byte is one UTF-16
// unit, so offsets pass unchanged.

#include "Win32Native.h"
#include "Win32Text.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/Memo.h"

#include <cstring>

namespace {

struct MemoNative : TNativeControl {
    TMemo* memo = nullptr;
};

bool isNavigation(WPARAM vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK memoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* native = static_cast<MemoNative*>(NativeOf(*ControlOf(hwnd)));
    TMemo* memo = native->memo;
    switch (message) {
    case WM_CHAR: {
        // A typed character never reaches the text.
        char key = Narrow(std::wstring(1, static_cast<wchar_t>(wParam)))[0];
        if (memo->OnKeyPress)
            Guard([&] { memo->OnKeyPress(key); });
        return 0;
    }
    case WM_KEYDOWN:
        if (!isNavigation(wParam))
            return 0; // Delete, Insert (paste) and the rest edit without typing
        break;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        return 0;
    case WM_LBUTTONDOWN: {
        const LRESULT result = ::CallWindowProcW(native->previous, hwnd, message, wParam, lParam);
        if (memo->OnMouseDown)
            Guard(memo->OnMouseDown);
        return result;
    }
    case WM_LBUTTONUP: {
        const LRESULT result = ::CallWindowProcW(native->previous, hwnd, message, wParam, lParam);
        if (memo->OnMouseUp)
            Guard(memo->OnMouseUp);
        return result;
    }
    case WM_CONTEXTMENU: {
        // Only what a report allows: copy and select all.
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING | (memo->SelLength() > 0 ? 0 : MF_GRAYED), 1, L"&Copy");
        ::AppendMenuW(menu, MF_STRING, 2, L"Select &All");
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1) {
            at = {0, 0};
            ::ClientToScreen(hwnd, &at);
        }
        const int chosen =
            ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd, nullptr);
        ::DestroyMenu(menu);
        if (chosen == 1)
            Guard([memo] { memo->CopyToClipboard(); });
        else if (chosen == 2)
            memo->SelectAll();
        return 0;
    }
    default:
        break;
    }
    return ::CallWindowProcW(native->previous, hwnd, message, wParam, lParam);
}

} // namespace

TMemo::TMemo(TControl* parent) : TControl(parent) {
    HWND hwnd = MakeChild(this, L"EDIT",
                          ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                              ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE);
    auto* native = Adopt<MemoNative>(this, hwnd);
    native->memo = this;
    // No limit of its own: a report may be long.
    ::SendMessageW(hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    native->previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(memoProc)));
    SetNative(native);
    RegisterControl(this);
    rebuild();
}

void TMemo::rebuild() {
    const std::vector<std::string>& lines = Lines.All();
    textStarts_.clear();
    textStarts_.reserve(lines.size());
    int offset = 0;
    for (const std::string& line : lines) {
        textStarts_.push_back(offset);
        offset += static_cast<int>(line.size()) + 2;
    }
    textLength_ = offset;
    ::SetWindowTextW(HandleOf(*this), Widen(Text()).c_str());
}

std::pair<int, int> TMemo::selection() const {
    DWORD start = 0, end = 0;
    ::SendMessageW(HandleOf(*this), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

void TMemo::setSelection(int start, int end) {
    HWND hwnd = HandleOf(*this);
    ::SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    ::SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
}

void TMemo::CopyToClipboard() {
    // Unicode text with the system's line ends.
    const std::wstring text = Widen(SelText());
    HWND hwnd = HandleOf(*this);
    if (!::OpenClipboard(hwnd))
        return;
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory) {
        void* data = ::GlobalLock(memory);
        std::memcpy(data, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        if (!::SetClipboardData(CF_UNICODETEXT, memory))
            ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

void TMemo::SetWordWrap(bool) {
    // The EDIT takes its wrapping when made: it never wraps (ES_AUTOHSCROLL).
}

void TMemo::SetScrollBars(bool) {
    // Both bars are part of the EDIT's style from the start.
}

void TMemo::SetHideSelection(bool hide) {
    HWND hwnd = HandleOf(*this);
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, hide ? style & ~ES_NOHIDESEL : style | ES_NOHIDESEL);
}
