// The application frame on Win32: start, message loop, cursor and dialogs.

#include "Win32Native.h"
#include "Win32Text.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/Native.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

namespace {
// Runs the application's message loop and the dialogs on top of it. NativeRunApplication and
// NativeProcessMessages both pass each message to HandleMessage, which offers keys to the form
// first, then lets the dialog manager handle navigation, and dispatches what is left. The input
// dialog is a window of its own with a nested loop, and its procedure reports back through an
// InputWindow on the caller's stack. That loop does not go through HandleMessage, so form
// accelerators are not tried while the dialog is open.
TForm* formOf(HWND hwnd) {
    return dynamic_cast<TForm*>(ControlOf(::GetAncestor(hwnd, GA_ROOT)));
}
} // namespace

// Each stage may consume the message and end the handling. A function key the form does not use
// goes on to the dialog manager and then to the focused control.
void HandleMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // Function keys and Esc go to the form first, as its accelerators.
        const WPARAM vk = msg.wParam;
        if (vk == VK_ESCAPE || (vk >= VK_F1 && vk <= VK_F24)) {
            if (TForm* form = formOf(msg.hwnd)) {
                bool used = false;
                Guard([&] { used = TFormHooks::KeyDown(*form, KeyFromVk(vk), ShiftNow()); });
                // Returning before TranslateMessage also means that a used key produces no
                // character message.
                if (used)
                    return;
            }
        } else if (TForm* form = formOf(msg.hwnd); form && msg.hwnd == HandleOf(*form)) {
            // A form without controls takes its keys itself.
            bool used = false;
            Guard([&] { used = TFormHooks::KeyDown(*form, KeyFromVk(vk), ShiftNow()); });
            if (used)
                return;
        }
    }
    if (msg.hwnd) {
        HWND top = ::GetAncestor(msg.hwnd, GA_ROOT);
        // IsDialogMessageW dispatches what it takes, so dispatching again would deliver the
        // message twice. Windows whose root is not a form skip this step.
        if (top && formOf(top) && ::IsDialogMessageW(top, &msg))
            return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

struct TNativeApplication {};

// The caller owns the result and gives it back to NativeEndApplication.
TNativeApplication* NativeStartApplication(const char*) {
    InstallFontSubstitutes();
    return new TNativeApplication;
}

int NativeRunApplication() {
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, so a plain truth test would keep
    // looping on errors.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        HandleMessage(msg);
    return static_cast<int>(msg.wParam);
}

void NativeEndApplication(TNativeApplication* application) {
    delete application;
}

// Empties the queue without waiting. Handlers run inside this call, so the caller's state may have
// changed when it returns.
void NativeProcessMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that ends on it
            // Going on would fetch the reposted quit message again and again, and the loop would
            // never end.
            return;
        }
        HandleMessage(msg);
    }
}

void NativeSetScreenCursor(TCursor cursor) {
    ::SetCursor(::LoadCursorW(nullptr, cursor == TCursor::crHourGlass ? IDC_WAIT : IDC_ARROW));
    POINT at;
    if (::GetCursorPos(&at))
        ::SetCursorPos(at.x, at.y); // asks the window below for its cursor again
}

// Null when the active window's control is not a form.
TForm* NativeActiveForm() {
    return dynamic_cast<TForm*>(ControlOf(::GetActiveWindow()));
}

namespace {

// A small modal window asking for one line of text.
struct InputWindow {
    // Filled only on OK, while the edit still exists.
    std::wstring value;
    bool accepted = false;
    // Ends the loop in InputQuery; the window itself is destroyed there, not in the procedure.
    bool done = false;
    HWND edit = nullptr;
};

LRESULT CALLBACK inputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages sent during CreateWindowExW, because InputQuery stores the pointer only
    // afterwards; hence the tests below.
    auto* input = reinterpret_cast<InputWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        // The dialog manager turns Enter and Esc into these same commands, so keys and buttons
        // share this path.
        if (input && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            input->accepted = LOWORD(wParam) == IDOK;
            if (input->accepted) {
                input->value = WindowTextOf(input->edit);
            }
            input->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (input)
            input->done = true;
        // The default handling would destroy the window at once, before the owner is enabled
        // again. As accepted stays false, closing counts as Cancel.
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// "Name (*.a);;Other (*)" as GetOpenFileName wants it: pairs of a name and
// its patterns, each ended by a zero, the whole by another.
std::wstring fileFilter(const std::string& filter) {
    // "Text (*.txt *.log);;All (*)" becomes the name "Text (*.txt *.log)" with "*.txt;*.log", then
    // "All (*)" with "*.*".
    std::wstring out;
    std::size_t start = 0;
    while (start <= filter.size()) {
        std::size_t end = filter.find(";;", start);
        if (end == std::string::npos)
            end = filter.size();
        const std::string part = filter.substr(start, end - start);
        std::string patterns = "*.*";
        // The last pair of parentheses counts, so a name may hold others: "Data (old) (*.dat)"
        // gives "*.dat". Without a pair the pattern stays "*.*".
        const std::size_t open = part.rfind('('), close = part.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            patterns = part.substr(open + 1, close - open - 1);
            for (char& c : patterns)
                if (c == ' ')
                    c = ';';
            if (patterns == "*")
                patterns = "*.*";
        }
        // An empty name would read as the end of the whole list and hide the filters after it.
        if (!part.empty()) {
            out += WidenUtf8(part) + L'\0' + WidenUtf8(patterns) + L'\0';
        }
        // For the last part end is the filter's size, so start moves past it and the loop stops.
        start = end + 2;
    }
    return out + L'\0';
}

class Win32Dialogs : public IDialogs {
public:
    void MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) override {
        UINT flags = MB_OK;
        switch (icon) {
        case TMsgIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case TMsgIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case TMsgIcon::Error:
            flags |= MB_ICONERROR;
            break;
        case TMsgIcon::None:
            break;
        }
        ::MessageBoxW(::GetActiveWindow(), Widen(text).c_str(), Widen(caption).c_str(), flags);
    }

    // Blocks in its own message loop until the user answers. On Cancel or close it returns false
    // and leaves value as it was.
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override {
        static const wchar_t* const windowClass = L"ZelmoraInput";
        // The class stays registered for the life of the process, so later calls skip this step.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = inputProc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
            wc.lpszClassName = windowClass;
            ::RegisterClassExW(&wc);
            registered = true;
        }
        // Read before the new window is shown, since that one then becomes the active window. It
        // may be null, and each later use tests for that where it matters.
        HWND owner = ::GetActiveWindow();
        InputWindow input;
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        // The size is that of the client area, where the children are placed; the next call adds
        // the caption and borders.
        RECT r{0, 0, Scale(owner, 300), Scale(owner, 110)};
        ::AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
        RECT ownerRect{0, 0, 0, 0};
        if (owner)
            ::GetWindowRect(owner, &ownerRect);
        else
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &ownerRect, 0);
        // Centring takes half the sum of the edges less the size: an owner from 100 to 900 and a
        // width of 320 give 340, so both middles lie at 500.
        const int w = r.right - r.left, h = r.bottom - r.top;
        HWND hwnd = ::CreateWindowExW(
            WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, windowClass, Widen(caption).c_str(), style,
            (ownerRect.left + ownerRect.right - w) / 2, (ownerRect.top + ownerRect.bottom - h) / 2,
            w, h, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&input));
        // One font serves all the children and must outlive them, so it is deleted only after
        // DestroyWindow.
        HFONT font = MakeHFont(hwnd, {"MS Sans Serif", 13, false});
        auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD childStyle, int x,
                         int y, int cw, int ch, int id) {
            HWND c = ::CreateWindowExW(
                cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
                WS_CHILD | WS_VISIBLE | childStyle, Scale(hwnd, x), Scale(hwnd, y), Scale(hwnd, cw),
                Scale(hwnd, ch), hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                ::GetModuleHandleW(nullptr), nullptr);
            ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            return c;
        };
        child(L"STATIC", Widen(prompt), SS_LEFT | SS_NOPREFIX, 10, 10, 280, 18, -1);
        // Tab follows the order of creation: edit, OK, Cancel.
        input.edit =
            child(L"EDIT", Widen(value), ES_AUTOHSCROLL | WS_TABSTOP, 10, 32, 280, 22, 100);
        ::SendMessageW(input.edit, EM_LIMITTEXT, 255, 0);
        child(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 70, 75, 25, IDOK);
        child(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 215, 70, 75, 25, IDCANCEL);
        if (owner)
            ::EnableWindow(owner, FALSE);
        ::ShowWindow(hwnd, SW_SHOW);
        ::SetFocus(input.edit);
        ::SendMessageW(input.edit, EM_SETSEL, 0, -1);
        MSG msg;
        // Testing done first keeps the loop from waiting for one more message after the answer is
        // in.
        while (!input.done && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (::IsDialogMessageW(hwnd, &msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // The owner is enabled before the dialog is destroyed; otherwise Windows could not
        // activate it and might bring another application to the front.
        if (owner)
            ::EnableWindow(owner, TRUE);
        ::DestroyWindow(hwnd);
        ::DeleteObject(font);
        if (owner)
            ::SetActiveWindow(owner);
        if (!input.accepted)
            return false;
        value = Narrow(input.value);
        return true;
    }

    std::optional<std::string> OpenFile(const std::string& caption, const std::string& folder,
                                        const std::string& filter) override {
        // Begins as zeros, because the dialog reads this buffer as the initial file name.
        std::vector<wchar_t> path(32768, L'\0');
        const std::wstring filters = fileFilter(filter);
        // The structure keeps only pointers, so these strings must live until the call returns.
        const std::wstring title = WidenUtf8(caption);
        const std::wstring start = WidenUtf8(folder);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = ::GetActiveWindow();
        ofn.lpstrFilter = filters.c_str();
        ofn.lpstrFile = path.data();
        ofn.nMaxFile = static_cast<DWORD>(path.size());
        ofn.lpstrTitle = title.c_str();
        if (!start.empty())
            ofn.lpstrInitialDir = start.c_str();
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        // Cancelling and a failing dialog both give an empty result.
        if (!::GetOpenFileNameW(&ofn))
            return std::nullopt;
        // Paths are UTF-8 behind Os.h.
        return NarrowUtf8(path.data());
    }
};

} // namespace

std::unique_ptr<IDialogs> NativeDialogs() {
    return std::make_unique<Win32Dialogs>();
}
