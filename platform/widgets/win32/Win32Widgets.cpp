// The controls on Win32 windows: forms, labels, buttons, check boxes, radio
// groups, fill bars, timers.

#include "Win32Native.h"
#include "Win32Text.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/Native.h"
#include "platform/widgets/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

// Puts each control on a window of its own and turns that window's messages into calls on the
// control. A control finds its window through its native side, and a window finds its control
// through a property, so constructors create the window, set the native side and then register it.
// Forms and groups pass commands, notifications and colour requests from child windows on to the
// control concerned. Fonts, timers and queued calls are shared through tables at file level,
// filled and read on the thread that runs the message loop. Sizes are logical at the interface and
// physical in API calls.
HINSTANCE instance() {
    return ::GetModuleHandleW(nullptr);
}

const wchar_t* const formClass = L"ZelmoraForm";
const wchar_t* const groupClass = L"ZelmoraGroup";
const wchar_t* const invokerClass = L"ZelmoraInvoker";
// The window property that holds a control's TControl pointer. RegisterControl sets it, ControlOf
// reads it, and the control's destructor removes it.
const wchar_t* const controlProperty = L"ZelmoraControl";

// The classic faces and the faces with the same metrics, the first one
// installed taken: Arial is what Liberation Sans copies, Courier New what
// Liberation Mono copies (Wine often has only the Liberation faces).
std::map<std::string, std::vector<std::wstring>>& substitutes() {
    static std::map<std::string, std::vector<std::wstring>> table;
    return table;
}

// Asks GDI to list fonts of this face in any character set. The callback runs only if there is a
// match, and its 0 ends the listing at the first one. The name is cut to 31 characters, which
// leaves the structure's last zero as terminator.
bool installed(const std::wstring& face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
            *reinterpret_cast<bool*>(data) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ::DeleteDC(dc);
    return found;
}

// Picks the face once per family and remembers it, so fonts are listed only on first use. With
// only Liberation Sans installed, "MS Sans Serif" becomes that; with neither candidate, or for a
// family not in the table, the family's own name stays and GDI chooses.
std::wstring faceOf(const std::string& family) {
    static std::map<std::string, std::wstring> chosen;
    if (auto it = chosen.find(family); it != chosen.end())
        return it->second;
    std::wstring face = Widen(family);
    if (auto it = substitutes().find(family); it != substitutes().end())
        for (const std::wstring& candidate : it->second)
            if (installed(candidate)) {
                face = candidate;
                break;
            }
    return chosen[family] = face;
}

bool screenBusy = false;
// Running timers by the id SetTimer gave them. The callback receives only the id, so this is its
// way back to the object.
std::map<UINT_PTR, TTimer*> timers;
// A call waiting for the message loop, with the mark that tells whether its control still lives.
struct Queued {
    std::weak_ptr<bool> alive;
    std::function<void()> call;
};
std::deque<Queued> queued;
HWND invoker = nullptr;

// Looks GetDpiForWindow up at run time, as older systems lack it. Without it, or without a window,
// the screen's value is used. The last fallback to 96 keeps Unscale from dividing by zero.
UINT dpiOf(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = hwnd && getDpi ? getDpi(hwnd) : 0;
    if (dpi == 0) {
        HDC screen = ::GetDC(nullptr);
        dpi = static_cast<UINT>(::GetDeviceCaps(screen, LOGPIXELSY));
        ::ReleaseDC(nullptr, screen);
    }
    return dpi == 0 ? 96 : dpi;
}

// Sets the colours a child's text is drawn in and returns the brush behind it. The brush belongs
// to the system and must not be deleted. A window that is no control of ours gets the default text
// colour.
LRESULT colourStatic(HDC dc, HWND child) {
    TControl* control = ControlOf(child);
    const TColor colour = control ? NativeOf(*control)->textColour : TColor::Default();
    ::SetTextColor(dc, colour.IsDefault ? ::GetSysColor(COLOR_WINDOWTEXT) : ToColorRef(colour));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

// What a form and a group both pass on to their children's controls.
bool childMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        // Menu and accelerator commands carry no window, so ControlOf gives null and the message
        // goes on to the default procedure.
        if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam))) {
            // The result of Command is not used here: once the sender is a control of ours, the
            // message counts as handled.
            NativeOf(*control)->Command(HIWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (TControl* control = ControlOf(header->hwndFrom))
            return NativeOf(*control)->Notify(header, result);
        return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        result = colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        return true;
    default:
        return false;
    }
}

struct FormNative : TNativeControl {
    TCursor cursor = TCursor::crDefault;
    bool focusable = false;
    HWND tooltip = nullptr;
    std::wstring tip;
    // The hint last given to the tooltip, kept as bytes to compare with the next one.
    std::string shownTip;
    bool tracking = false;
};

// The cast is unchecked. It holds because the TForm constructor adopts a FormNative and nothing
// else.
FormNative* formNative(TForm& form) {
    return static_cast<FormNative*>(NativeOf(form));
}

// The halves are signed: while the mouse is captured it can be left of or above the client area.
// 0xFFFB must become -5, not 65531, before it is scaled.
TPoint logicalPoint(HWND hwnd, LPARAM lParam) {
    return {Unscale(hwnd, static_cast<short>(LOWORD(lParam))),
            Unscale(hwnd, static_cast<short>(HIWORD(lParam)))};
}

// The button of a button's down or up message.
TMouseButton buttonOf(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return TMouseButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return TMouseButton::Right;
    default:
        return TMouseButton::Middle;
    }
}

// Asks the form for the hint under the mouse and shows it in one tooltip that covers the whole
// client area. The tooltip window is made at the first hint that isn't empty, and its width limit
// lets long hints wrap. An empty hint switches it off rather than destroying it.
void updateTooltip(TForm& form, HWND hwnd, TPoint at) {
    FormNative* native = formNative(form);
    std::string hint;
    Guard([&] { hint = TFormHooks::TooltipAt(form, at); });
    if (!native->tooltip) {
        if (hint.empty())
            return;
        native->tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                            hwnd, nullptr, instance(), nullptr);
        TTTOOLINFOW info{};
        info.cbSize = sizeof(info);
        // The tool is the form's window itself, and the tooltip subclasses it to see the mouse
        // messages, so none need to be relayed.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = hwnd;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
        info.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(native->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        ::SendMessageW(native->tooltip, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    // This runs at every mouse move; an unchanged hint leaves a tip that is already showing alone.
    if (hint == native->shownTip)
        return;
    native->shownTip = hint;
    native->tip = Widen(hint);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // Window and id together name the tool, so they must be the same pair it was added with.
    info.hwnd = hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    info.lpszText = native->tip.data();
    ::SendMessageW(native->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    ::SendMessageW(native->tooltip, TTM_ACTIVATE, hint.empty() ? FALSE : TRUE, 0);
}

// The callback gets the address of except and sets it to null when it meets another visible form;
// that null is the answer. The caller must therefore pass a real window. Tooltips and other
// windows without a TForm don't count.
bool anyFormVisible(HWND except) {
    bool visible = false;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            if (hwnd != *reinterpret_cast<HWND*>(data) && ::IsWindowVisible(hwnd) &&
                dynamic_cast<TForm*>(ControlOf(hwnd)))
                *reinterpret_cast<HWND*>(data) = nullptr;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&except));
    visible = except == nullptr;
    return visible;
}

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null while CreateWindowExW is still running, since the form registers only afterwards, and
    // again during destruction, when the property is already gone. Messages at both times get the
    // default treatment, so no hook meets a half-built form.
    auto* form = dynamic_cast<TForm*>(ControlOf(hwnd));
    if (!form)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (childMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_SIZE:
        // Minimising leaves no useful client area, so the layout stays as it was until the window
        // is restored.
        if (wParam != SIZE_MINIMIZED)
            form->NativeResized();
        return 0;
    case WM_SHOWWINDOW:
        // A zero lParam means ShowWindow caused this, not a change of an owner window's state.
        if (wParam && lParam == 0)
            form->NativeShown();
        break;
    case WM_CLOSE:
        // The window is hidden, not destroyed: the default procedure would destroy it and leave
        // the TForm with a dead handle. The hook runs while the form is still on screen, and the
        // form can be shown again later.
        Guard([&] { TFormHooks::Closing(*form); });
        ::ShowWindow(hwnd, SW_HIDE);
        // Closing the last window ends the program.
        if (!anyFormVisible(hwnd))
            ::PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    // Draws into a bitmap first and copies it in one go, so the form doesn't flicker. This is why
    // WM_ERASEBKGND claims to have erased.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(hwnd, &paint);
        RECT client;
        ::GetClientRect(hwnd, &client);
        HDC memory = ::CreateCompatibleDC(dc);
        // Compatible with dc, not memory: a new memory DC holds a monochrome bitmap and would
        // yield another. The size is at least 1 by 1, so that an empty client area still gets a
        // bitmap.
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                                  std::max<LONG>(client.bottom, 1));
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        {
            // The inner block ends the canvas before the bitmap is taken out and the DC deleted,
            // so its destructor still has a valid DC.
            GdiCanvas canvas(memory, hwnd, client.right, client.bottom);
            canvas.SetFont(form->font());
            canvas.Clear();
            Guard([&] { TFormHooks::Paint(*form, canvas); });
        }
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        const TMouseButton button = buttonOf(message);
        // Windows doesn't focus a clicked window by itself. The capture that follows keeps moves
        // and the release coming here when the mouse is dragged outside the form.
        if (formNative(*form)->focusable)
            ::SetFocus(hwnd);
        ::SetCapture(hwnd);
        Guard([&] { TFormHooks::MouseDown(*form, button, logicalPoint(hwnd, lParam)); });
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // The capture is given back before the hook runs, so a window the hook opens can receive
        // the mouse.
        const TMouseButton button = buttonOf(message);
        ::ReleaseCapture();
        Guard([&] { TFormHooks::MouseUp(*form, button, logicalPoint(hwnd, lParam)); });
        return 0;
    }
    case WM_MOUSEMOVE: {
        const TPoint at = logicalPoint(hwnd, lParam);
        Guard([&] { TFormHooks::MouseMove(*form, at); });
        updateTooltip(*form, hwnd, at);
        return 0;
    }
    case WM_SETCURSOR:
        if (screenBusy) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        // Child windows pass this message up with their own handle in wParam, and borders have
        // other hit codes. Both go to the default procedure, which keeps edit and sizing cursors.
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
            const TCursor cursor = formNative(*form)->cursor;
            ::SetCursor(::LoadCursorW(nullptr, cursor == TCursor::crHandPoint   ? IDC_HAND
                                               : cursor == TCursor::crHourGlass ? IDC_WAIT
                                                                                : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        // The minimum is a logical client size, while the system wants the outer window in pixels.
        // So 400 by 300 at 144 dpi becomes 600 by 450, and then AdjustWindowRectEx adds the frame.
        // An empty minimum leaves the system's own limit.
        const TSize minimum = NativeOf(*form)->minimum;
        if (!minimum.isEmpty()) {
            RECT r{0, 0, Scale(hwnd, minimum.Width), Scale(hwnd, minimum.Height)};
            ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
        }
        // As large as the program asks, also beyond a small screen.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = {32000, 32000};
        return 0;
    }
    case WM_DPICHANGED: {
        // The suggested rectangle is the outer window in pixels of the new resolution, so it is
        // used without scaling.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_GETDLGCODE:
        // Without this the dialog navigation would take the arrows, Tab and Enter before a form
        // that handles keys itself.
        return formNative(*form)->focusable ? DLGC_WANTALLKEYS : 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK groupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Buttons inside a group report to the group, as it is their parent window, and not to the
    // form. So the group has to pass their messages on as well.
    if (childMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(hwnd, &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, ::GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(hwnd, &paint);
        RECT r;
        ::GetClientRect(hwnd, &r);
        auto font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        RECT frame = r;
        // The frame starts half a text height down, so its top edge runs through the middle of the
        // title: at a height of 16 it lies at 8. The title is drawn afterwards, and its opaque
        // background breaks the line.
        frame.top += metrics.tmHeight / 2;
        ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        // Room for 255 characters and the terminator; a longer title is cut.
        wchar_t title[256] = {};
        ::GetWindowTextW(hwnd, title, 256);
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(dc,
                       ::GetSysColor(::IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        RECT text{Scale(hwnd, 8), 0, r.right, metrics.tmHeight};
        ::DrawTextW(dc, title, -1, &text, DT_SINGLELINE | DT_NOPREFIX | DT_TOP | DT_LEFT);
        if (old)
            ::SelectObject(dc, old);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    // The title's colour depends on the enabled state, so a change needs a repaint.
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case WM_SIZE:
        // Null while the window is being created, as the group registers only after that.
        if (auto* group = dynamic_cast<TRadioGroup*>(ControlOf(hwnd)))
            group->NativeResized();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK invokerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP && !queued.empty()) {
        // Taken off the queue before it runs: the call may queue others or run a message loop of
        // its own, which would come back here and must find the next entry.
        Queued next = std::move(queued.front());
        queued.pop_front();
        // A call is dropped if its mark has expired or reads false. The message is used up either
        // way, so messages and entries stay in step.
        const std::shared_ptr<bool> alive = next.alive.lock();
        if (alive && *alive)
            Guard(next.call);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A WM_TIMER already posted can still arrive after KillTimer. SetEnabled has erased the id by
// then, so it finds nothing and is ignored.
void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = timers.find(id);
    if (it != timers.end())
        RunHandler(it->second->OnTimer);
}

// Does its work on the first call only. Whatever makes a window or font, or queues a call, comes
// here first, so no start-up order is needed elsewhere.
void registerClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                        ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = formProc;
    form.hInstance = instance();
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    form.lpszClassName = formClass;
    form.hIcon = ::LoadIconW(instance(), MAKEINTRESOURCEW(1));
    ::RegisterClassExW(&form);
    WNDCLASSEXW group = form;
    group.lpfnWndProc = groupProc;
    group.lpszClassName = groupClass;
    group.hIcon = nullptr;
    ::RegisterClassExW(&group);
    WNDCLASSEXW call{};
    call.cbSize = sizeof(call);
    call.lpfnWndProc = invokerProc;
    call.hInstance = instance();
    call.lpszClassName = invokerClass;
    ::RegisterClassExW(&call);
    // A message-only window: it can't be shown and isn't listed among the thread's windows. It
    // belongs to the thread that gets here first, and queued calls run on that thread.
    invoker = ::CreateWindowExW(0, invokerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance(), nullptr);
    // These must be in place before faceOf first sees a family, because it remembers its choice.
    // MakeHFont ensures that by calling here first.
    substitutes()["MS Sans Serif"] = {L"Arial", L"Liberation Sans"};
    substitutes()["Courier New"] = {L"Courier New", L"Liberation Mono"};
}

void applyFont(TNativeControl& native) {
    if (native.font)
        ::DeleteObject(native.font);
    // WM_SETFONT doesn't hand over ownership. The native side keeps the font while the window uses
    // it and deletes it when it is replaced or the control goes.
    native.font = MakeHFont(native.hwnd, native.logicalFont);
    ::SendMessageW(native.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native.font), TRUE);
}

// The children's windows of a window that are controls of ours, directly.
void forEachChildControl(HWND parent, const std::function<void(TControl&)>& visit) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (TControl* control = ControlOf(child))
            visit(*control);
}

// Gives a font to a control and to those below that inherit it. With own false, a control that was
// once given its own font stops the walk, and its children keep what they have. With own true the
// control is marked for good, so later changes to its parent pass it by.
void setFontTree(TControl& control, const TFont& font, bool own) {
    TNativeControl& native = *NativeOf(control);
    if (!own && native.ownFont)
        return;
    native.logicalFont = font;
    native.ownFont = native.ownFont || own;
    applyFont(native);
    forEachChildControl(native.hwnd, [&](TControl& child) { setFontTree(child, font, false); });
}

// A window's geometry: a form's client area in screen coordinates, a child's
// rectangle in its parent's client area; physical pixels.
RECT physicalGeometry(HWND hwnd, bool topLevel) {
    RECT r;
    if (topLevel) {
        ::GetClientRect(hwnd, &r);
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        ::OffsetRect(&r, origin.x, origin.y);
        return r;
    }
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The reverse of physicalGeometry. SetWindowPos takes the outer window, so a form's client
// rectangle first grows by the frame its styles call for; a child's is used as it is.
void setPhysicalGeometry(HWND hwnd, bool topLevel, RECT r) {
    if (topLevel) {
        ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    }
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// Conversions.

std::wstring WindowTextOf(HWND hwnd) {
    // One unit more than the length, for the terminator. The string is then cut to what was really
    // copied, as the reported length may be too large: "Save" needs 5 units and ends with 4.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// MulDiv rounds to the nearest pixel: 25 at 144 dpi is 37.5 and becomes 38, which Unscale turns
// back into 25. A null window uses the screen's resolution.
int Scale(HWND hwnd, int logical) {
    return ::MulDiv(logical, static_cast<int>(dpiOf(hwnd)), 96);
}

int Unscale(HWND hwnd, int physical) {
    return ::MulDiv(physical, 96, static_cast<int>(dpiOf(hwnd)));
}

// Looks only at the three components. A default colour must be replaced by a system colour before
// this, as colourStatic does.
COLORREF ToColorRef(TColor colour) {
    return RGB(colour.R, colour.G, colour.B);
}

// The negative height asks for the height of the characters, without the internal leading. A
// height of zero or less becomes 11, which at 144 dpi gives 17 pixels. The caller owns the font
// and must delete it.
HFONT MakeHFont(HWND hwnd, const TFont& font) {
    registerClasses();
    const std::wstring face = faceOf(font.Family);
    return ::CreateFontW(-Scale(hwnd, font.PixelHeight > 0 ? font.PixelHeight : 11), 0, 0, 0,
                         font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// A plain cast, so the TKey values must stay equal to the virtual-key codes.
TKey KeyFromVk(WPARAM vk) {
    return static_cast<TKey>(vk);
}

// A key that is down makes the state negative. GetKeyState follows the messages already taken from
// the queue, so the answer fits the message being handled, not the keyboard at this instant.
TShiftState ShiftNow() {
    int shift = ssNone;
    if (::GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (::GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (::GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return static_cast<TShiftState>(shift);
}

void InstallFontSubstitutes() {
    registerClasses();
}

// Sets the mark to false as well as dropping it: invokerProc holds a reference of its own while a
// call runs, so expiry alone wouldn't show the control is gone.
TNativeControl::~TNativeControl() {
    *alive = false;
    if (font)
        ::DeleteObject(font);
}

TNativeControl* NativeOf(const TControl& control) {
    return &control.Native();
}

HWND HandleOf(const TControl& control) {
    return control.Native().hwnd;
}

// The property must have been stored as a TControl pointer, because the cast from void assumes
// exactly that type. Null for a null window or one without the property.
TControl* ControlOf(HWND hwnd) {
    return hwnd ? static_cast<TControl*>(::GetPropW(hwnd, controlProperty)) : nullptr;
}

void RegisterControl(TControl* control) {
    ::SetPropW(HandleOf(*control), controlProperty, control);
}

// Without a parent the window is a hidden popup, with one a visible child. Its size of 100 by 25
// only lasts until the control is laid out. The window isn't linked to the control yet; the
// constructor does that next.
HWND MakeChild(TControl* control, const wchar_t* windowClass, DWORD style, DWORD exStyle) {
    registerClasses();
    HWND parent = control->Parent() ? HandleOf(*control->Parent()) : nullptr;
    HWND hwnd = ::CreateWindowExW(
        exStyle, windowClass, L"", style | (parent ? WS_CHILD | WS_VISIBLE : WS_POPUP), 0, 0,
        Scale(parent, 100), Scale(parent, 25), parent, nullptr, instance(), nullptr);
    return hwnd;
}

void AdoptWindow(TNativeControl& native, TControl* control, HWND hwnd) {
    native.hwnd = hwnd;
    native.control = control;
    // The font is copied from the parent but ownFont stays false, so later font changes of the
    // parent still reach this control. The parent's native side must already exist.
    if (TControl* parent = control->Parent())
        native.logicalFont = NativeOf(*parent)->logicalFont;
    applyFont(native);
}

void PostCall(std::weak_ptr<bool> alive, std::function<void()> call) {
    registerClasses();
    // One entry and one message per call, in that order, so calls run in the order they were
    // queued. The queue has no lock: call this on the thread of the message loop.
    queued.push_back({std::move(alive), std::move(call)});
    ::PostMessageW(invoker, WM_APP, 0, 0);
}

// Controls.

TControl::~TControl() {
    // Components go first, while this window still exists: destroying it would destroy its child
    // windows too, under controls that still refer to them.
    DestroyComponents();
    if (native_) {
        // The property is removed before DestroyWindow, so messages sent during destruction find
        // no control. The native side goes last, since its font must outlast the window that uses
        // it.
        if (native_->hwnd) {
            ::RemovePropW(native_->hwnd, controlProperty);
            ::DestroyWindow(native_->hwnd);
        }
        delete native_;
    }
}

void TControl::setObjectName(const std::string& name) {
    TComponent::setObjectName(name);
}

// Looks at the ancestors too: a button that is itself enabled still counts as disabled inside a
// disabled group.
bool TControl::isEnabled() const {
    for (HWND hwnd = HandleOf(*this); hwnd; hwnd = ::GetParent(hwnd))
        if (!::IsWindowEnabled(hwnd))
            return false;
    return true;
}

void TControl::setEnabled(bool enabled) {
    ::EnableWindow(HandleOf(*this), enabled);
    // Reaches direct children only. Enabling a group enables each of them, even one that had been
    // disabled by itself.
    forEachChildControl(HandleOf(*this), [&](TControl& child) {
        ::EnableWindow(HandleOf(child), enabled); // shown greyed with their group
    });
}

bool TControl::isVisible() const {
    return ::IsWindowVisible(HandleOf(*this));
}

// Reads the window's own flag, while isVisible also needs all parents to be visible. On a form not
// yet shown, a label is neither visible nor hidden.
bool TControl::isHidden() const {
    return !(::GetWindowLongPtrW(HandleOf(*this), GWL_STYLE) & WS_VISIBLE);
}

void TControl::setVisible(bool visible) {
    HWND hwnd = HandleOf(*this);
    if (visible == !isHidden())
        return;
    // Showing a form activates it and paints it at once. Child controls are shown without
    // activation, so the focus stays where it is.
    if (!Parent() && visible) {
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
        ::UpdateWindow(hwnd);
    } else {
        ::ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
    }
}

TRect TControl::geometry() const {
    HWND hwnd = HandleOf(*this);
    const RECT r = physicalGeometry(hwnd, Parent() == nullptr);
    return {Unscale(hwnd, r.left), Unscale(hwnd, r.top), Unscale(hwnd, r.right - r.left),
            Unscale(hwnd, r.bottom - r.top)};
}

void TControl::setGeometry(const TRect& r) {
    HWND hwnd = HandleOf(*this);
    int width = r.width(), height = r.height();
    // Only forms are held to their minimum here; a child gets the size it is given.
    if (!Parent()) {
        width = std::max(width, native_->minimum.Width);
        height = std::max(height, native_->minimum.Height);
    }
    // Position and size are scaled separately, so a control's size doesn't depend on where it is.
    // At 120 dpi a width of 25 is always 31 pixels; scaling the right edge instead would give 33 -
    // 1 = 32 at left 1.
    const int left = Scale(hwnd, r.left()), top = Scale(hwnd, r.top());
    setPhysicalGeometry(hwnd, Parent() == nullptr,
                        {left, top, left + Scale(hwnd, width), top + Scale(hwnd, height)});
}

void TControl::resize(int width, int height) {
    const TRect r = geometry();
    setGeometry({r.left(), r.top(), width, height});
}

void TControl::move(int left, int top) {
    const TRect r = geometry();
    setGeometry({left, top, r.width(), r.height()});
}

void TControl::setFixedWidth(int width) {
    // TLabel::SetCaption reads this flag and then leaves the width alone.
    native_->fixedWidth = true;
    resize(width, height());
}

bool TControl::hasFixedWidth() const {
    return native_->fixedWidth;
}

TSize TControl::minimumSize() const {
    return native_->minimum;
}

void TControl::setMinimumSize(int width, int height) {
    native_->minimum = {width, height};
    // Grows a control that is too small now, in the direction that needs it: 300 by 200 with a
    // minimum of 400 by 150 becomes 400 by 200.
    const TSize now = size();
    if (now.Width < width || now.Height < height)
        resize(std::max(now.Width, width), std::max(now.Height, height));
}

void TControl::setFocus() {
    ::SetFocus(HandleOf(*this));
}

bool TControl::hasFocus() const {
    return ::GetFocus() == HandleOf(*this);
}

TFont TControl::font() const {
    return native_->logicalFont;
}

void TControl::setFont(const TFont& font) {
    setFontTree(*this, font, true);
}

// Measures on a DC of its own: the window's DC may be in the middle of a
// paint, which releasing it would end.
int TControl::TextWidth(const std::string& text) const {
    HWND hwnd = HandleOf(*this);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The control's font is already made for its window's resolution, so the extent is in physical
    // pixels and is scaled back: 75 at 144 dpi is returned as 50.
    HGDIOBJ old = ::SelectObject(dc, native_->font);
    const std::wstring wide = Widen(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return Unscale(hwnd, extent.cx);
}

int TControl::TextHeight() const {
    HWND hwnd = HandleOf(*this);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, native_->font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return Unscale(hwnd, metrics.tmHeight);
}

void TControl::setTextColor(TColor colour) {
    // Only stored here. The repaint makes the window ask its parent for colours again, and
    // colourStatic then answers with this one.
    native_->textColour = colour;
    ::InvalidateRect(HandleOf(*this), nullptr, TRUE);
}

// Only marks the window for painting; several calls before the next WM_PAINT lead to one paint.
void TControl::update() {
    ::InvalidateRect(HandleOf(*this), nullptr, FALSE);
}

// The queue holds only a weak reference to the mark, so it doesn't keep the control's state alive,
// and the call is dropped if the control goes first.
void TControl::InvokeLater(std::function<void()> call) {
    PostCall(native_->alive, std::move(call));
}

// Forms.

TForm::TForm() : TControl(nullptr) {
    registerClasses();
    // No WS_CLIPCHILDREN: with it Wine paints group boxes black.
    HWND hwnd =
        ::CreateWindowExW(WS_EX_CONTROLPARENT, formClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance(), nullptr);
    // HandleOf reads the native side, so it must be set before RegisterControl.
    SetNative(Adopt<FormNative>(this, hwnd));
    RegisterControl(this);
}

TForm::~TForm() = default;

std::string TForm::Caption() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

void TForm::SetCaption(const std::string& caption) {
    ::SetWindowTextW(HandleOf(*this), Widen(caption).c_str());
}

void TForm::CenterOnScreen() {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    HWND hwnd = HandleOf(*this);
    // Centres the client area in the primary monitor's work area, which leaves out the taskbar. At
    // 96 dpi, an area 1920 wide and a form 640 wide give 960 - 320 = 640.
    const int x = Unscale(hwnd, (area.left + area.right) / 2) - width() / 2;
    const int y = Unscale(hwnd, (area.top + area.bottom) / 2) - height() / 2;
    move(x, y);
}

void TForm::setTabOrder(TControl* first, TControl* second) {
    // The dialog navigation follows the windows' order among their siblings,
    // entering a group at its first button: order the two windows, or their
    // ancestors that are siblings.
    HWND a = HandleOf(*first), b = HandleOf(*second);
    // Climbs from both windows until it has two with the same parent. For a radio button in a
    // group and a push button on the form, that is the group and the push button.
    for (HWND up = a; up; up = ::GetParent(up))
        for (HWND down = b; down; down = ::GetParent(down))
            if (::GetParent(up) && ::GetParent(up) == ::GetParent(down)) {
                // Placing down behind up in the window order makes it the next stop. If both
                // climbs end at the same window there is nothing to order.
                if (up != down)
                    ::SetWindowPos(down, up, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                return;
            }
}

void TForm::raise() {
    ::SetWindowPos(HandleOf(*this), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::activateWindow() {
    ::SetForegroundWindow(HandleOf(*this));
    ::SetActiveWindow(HandleOf(*this));
}

// Sent, not posted: the closing hook has run and the window is hidden when this returns. The
// object itself stays.
void TForm::close() {
    ::SendMessageW(HandleOf(*this), WM_CLOSE, 0, 0);
}

void TForm::setCursor(TCursor cursor) {
    // Takes effect at the next WM_SETCURSOR, usually when the mouse moves.
    formNative(*this)->cursor = cursor;
}

void TForm::setFocusable(bool focusable) {
    // Decides both whether a click takes the focus and whether the form gets the keys the dialog
    // navigation would use.
    formNative(*this)->focusable = focusable;
}

// Works in physical pixels on the whole window with its frame. The monitor is that of nearForm, or
// the form's own when that is null.
void KeepOnScreen(TForm* form, const TForm* nearForm) {
    HWND window = HandleOf(*form);
    HMONITOR monitor =
        ::MonitorFromWindow(nearForm ? HandleOf(*nearForm) : window, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info))
        return;
    const RECT area = info.rcWork;
    RECT frame;
    ::GetWindowRect(window, &frame);
    // The size is cut to the work area before the position is worked out, so the upper limit can't
    // fall below the lower one, which clamp requires. In an area from 0 to 1920, a window 640 wide
    // at 1700 moves to 1280.
    LONG width = std::min(frame.right - frame.left, area.right - area.left);
    LONG height = std::min(frame.bottom - frame.top, area.bottom - area.top);
    LONG x = std::clamp(frame.left, area.left, std::max(area.left, area.right - width));
    LONG y = std::clamp(frame.top, area.top, std::max(area.top, area.bottom - height));
    ::SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Labels, buttons, bars, timers.

TLabel::TLabel(TControl* parent) : TControl(parent) {
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    SetNative(Adopt(this, MakeChild(this, L"STATIC", SS_LEFT | SS_NOPREFIX)));
    RegisterControl(this);
}

std::string TLabel::Caption() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

void TLabel::SetCaption(const std::string& caption) {
    ::SetWindowTextW(HandleOf(*this), Widen(caption).c_str());
    // A label without a fixed width fits itself to its text. The form is arranged again only when
    // the width really changes, so setting a text of equal width moves nothing.
    if (!hasFixedWidth() && width() != CaptionWidth()) {
        resize(CaptionWidth(), height());
        if (auto* form = dynamic_cast<TForm*>(Parent()))
            form->Arrange(); // the controls placed after it follow
    }
}

void TLabel::SetWarning(bool warning) {
    warning_ = warning;
    // Only the colour: the label keeps its font.
    setTextColor(warning ? clWarning : TColor::Default());
}

int TLabel::CaptionWidth() const {
    return TextWidth(Caption());
}

namespace {
struct ButtonNative : TNativeControl {
    std::function<void()> clicked;
    // Reached through childMessage when the parent window gets the button's WM_COMMAND. Codes
    // other than a click are reported as unused.
    bool Command(WORD code) override {
        if (code == BN_CLICKED && clicked)
            clicked();
        return code == BN_CLICKED;
    }
};

// A BUTTON window of a style, a push button or a check box, whose clicks run
// clicked.
ButtonNative* makeButton(TControl* control, DWORD style, std::function<void()> clicked) {
    auto* native = Adopt<ButtonNative>(control, MakeChild(control, L"BUTTON", style | WS_TABSTOP));
    native->clicked = std::move(clicked);
    return native;
}

} // namespace

TButton::TButton(TControl* parent) : TControl(parent) {
    // OnClick is read at the moment of the click, so it can be assigned or changed after
    // construction.
    SetNative(makeButton(this, BS_PUSHBUTTON, [this] { RunHandler(OnClick); }));
    RegisterControl(this);
}

std::string TButton::text() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

void TButton::setText(const std::string& text) {
    ::SetWindowTextW(HandleOf(*this), Widen(text).c_str());
}

TProgressBar::TProgressBar(TControl* parent) : TControl(parent) {
    HWND hwnd = MakeChild(this, PROGRESS_CLASSW, 0);
    ::SendMessageW(hwnd, PBM_SETRANGE32, 0, 1000);
    SetNative(Adopt(this, hwnd));
    RegisterControl(this);
}

void TProgressBar::SetFraction(double fraction) {
    // The bar counts in thousandths. The fraction is limited to 0 to 1 and rounded: 0.2567 gives
    // 256.7 and is shown as 257.
    position_ = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000 + 0.5);
    ::SendMessageW(HandleOf(*this), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetWarning(bool warning) {
    warning_ = warning;
    ::SendMessageW(HandleOf(*this), PBM_SETBARCOLOR, 0,
                   warning ? static_cast<LPARAM>(ToColorRef(clWarning)) : CLR_DEFAULT);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner), native_(new TNativeTimer) {}

TTimer::~TTimer() {
    // Stops the timer and takes it out of the table, so timerProc can't reach a destroyed object.
    SetEnabled(false);
    delete native_;
}

bool TTimer::Enabled() const {
    return native_->id != 0;
}

void TTimer::SetEnabled(bool enabled) {
    // An id of zero means stopped. Enabling a running timer does nothing and doesn't restart its
    // interval.
    if (enabled && native_->id == 0) {
        native_->id = ::SetTimer(nullptr, 0, static_cast<UINT>(interval_), timerProc);
        timers[native_->id] = this;
    } else if (!enabled && native_->id != 0) {
        ::KillTimer(nullptr, native_->id);
        timers.erase(native_->id);
        native_->id = 0;
    }
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    // SetTimer fixed the interval at the start, so a running timer is started anew and waits the
    // whole new time.
    if (Enabled()) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

// Check boxes and radio groups.

TCheckBox::TCheckBox(TControl* parent) : TControl(parent) {
    // The window switches its own mark before it reports the click, so OnClick already sees the
    // new state.
    SetNative(makeButton(this, BS_AUTOCHECKBOX, [this] { RunHandler(OnClick); }));
    RegisterControl(this);
}

bool TCheckBox::isChecked() const {
    return ::SendMessageW(HandleOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Setting the mark by message sends no BN_CLICKED, so OnClick doesn't run for changes made by the
// program.
void TCheckBox::setChecked(bool checked) {
    ::SendMessageW(HandleOf(*this), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string TCheckBox::text() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

void TCheckBox::setText(const std::string& text) {
    ::SetWindowTextW(HandleOf(*this), Widen(text).c_str());
}

TRadioGroup::TRadioGroup(TControl* parent) : TControl(parent) {
    // WS_EX_CONTROLPARENT lets the dialog navigation step into the group to its buttons.
    SetNative(Adopt(this, MakeChild(this, groupClass, 0, WS_EX_CONTROLPARENT)));
    RegisterControl(this);
}

std::string TRadioGroup::title() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

void TRadioGroup::setTitle(const std::string& title) {
    ::SetWindowTextW(HandleOf(*this), Widen(title).c_str());
    ::InvalidateRect(HandleOf(*this), nullptr, TRUE);
}

void TRadioGroup::arrange() {
    // Inside the frame below the title, the items in a grid of equal cells.
    const int count = ItemCount();
    if (count == 0)
        return;
    // Both divisions round up, so columns_ must be at least 1. Five items in 2 columns make 3
    // rows; four items in 3 columns make 2 rows, which then fill only 2 columns.
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    const int columns = (count + rows - 1) / rows;
    const int top = TextHeight() + 2;
    const int cellWidth = std::max(1, (width() - 16) / columns);
    const int cellHeight = std::max(1, (height() - top - 4) / rows);
    // Items run down each column first. With 3 rows, item 3 opens the second column; in a group
    // 200 wide with 2 columns the cells are 92 wide, so it stands at 8 + 92 = 100.
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(
            8 + (i / rows) * cellWidth, top + (i % rows) * cellHeight, cellWidth, cellHeight);
}

namespace {
struct RadioNative : TNativeControl {
    TRadioGroup* group = nullptr;
    int index = 0;
    bool Command(WORD code) override {
        if (code != BN_CLICKED)
            return false;
        // BS_RADIOBUTTON doesn't mark itself when clicked, so the click is only reported, and the
        // marks are left to the group.
        group->NativeChosen(index);
        return true;
    }
};
} // namespace

TRadioButton::TRadioButton(TControl* parent, const std::string& caption) : TControl(parent) {
    // The cast is unchecked: a radio button's parent must be a TRadioGroup.
    auto* group = static_cast<TRadioGroup*>(parent);
    auto* native =
        Adopt<RadioNative>(this, MakeChild(this, L"BUTTON", BS_RADIOBUTTON | WS_TABSTOP));
    native->group = group;
    // Taken from the count before this button is among the items, so the group must add it after
    // construction: the first gets 0.
    native->index = group->ItemCount();
    ::SetWindowTextW(native->hwnd, Widen(caption).c_str());
    SetNative(native);
    RegisterControl(this);
}

bool TRadioButton::isChecked() const {
    return ::SendMessageW(HandleOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string TRadioButton::text() const {
    return Narrow(WindowTextOf(HandleOf(*this)));
}

// Changes this button only; the mark of another one in the group has to be cleared by its own
// call.
void TRadioButton::setChecked(bool checked) {
    ::SendMessageW(HandleOf(*this), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
