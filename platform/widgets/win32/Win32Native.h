#pragma once

// The Win32 side of the widget layer: each control's window, and the
// conversions between our types and the API's. Only win32/ and the
// Win32-only tests include this. Coordinates of the neutral layer are
// logical pixels (96 per inch); the API's are the monitor's, scaled here.

#include "platform/widgets/Canvas.h"
#include "platform/widgets/Widgets.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// Its macros would rename our own names (IDialogs::MessageBox, ...).
#undef MessageBox
#undef near
#undef far

#include <functional>
#include <memory>
#include <string>

// A control's window. Kinds with more state derive from it.
struct TNativeControl {
    virtual ~TNativeControl();
    HWND hwnd = nullptr;
    TControl* control = nullptr;
    WNDPROC previous = nullptr; // the class's own procedure of a subclassed control
    TColor textColour = TColor::Default();
    HFONT font = nullptr; // owned
    TFont logicalFont{"MS Sans Serif", 11, false};
    TSize minimum;
    bool fixedWidth = false;
    bool ownFont = false; // else the parent's
    // Alive while the control is: calls queued for it check it first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // A WM_COMMAND or WM_NOTIFY the parent passes on; true when used.
    virtual bool Command(WORD /*code*/) { return false; }
    virtual bool Notify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
};

struct TNativeTimer {
    UINT_PTR id = 0;
};

// Painted over the window's background colour, which is what shows
// through it anyway.
struct TPicture::Data {
    HBITMAP bitmap = nullptr;
    int width = 0, height = 0;
    ~Data();
};

// Runs call from the message loop soon, unless alive is false by then.
void PostCall(std::weak_ptr<bool> alive, std::function<void()> call);
// One pass over what is pending: keys to the forms first, then dialog
// navigation, then the windows.
void HandleMessage(MSG& msg);

TNativeControl* NativeOf(const TControl& control);
HWND HandleOf(const TControl& control);
TControl* ControlOf(HWND hwnd);
// Makes a control's window known as its; once its native side is set.
void RegisterControl(TControl* control);
// Makes a child window of a system class (or our own) for a control.
HWND MakeChild(TControl* control, const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
// Hands a window to its control's native side, with the parent's font.
void AdoptWindow(TNativeControl& native, TControl* control, HWND hwnd);
template <class Native = TNativeControl> Native* Adopt(TControl* control, HWND hwnd) {
    auto* native = new Native;
    AdoptWindow(*native, control, hwnd);
    return native;
}

// Logical pixels and the window's own.
int Scale(HWND hwnd, int logical);
int Unscale(HWND hwnd, int physical);

// A window's text, as UTF-16.
std::wstring WindowTextOf(HWND hwnd);
HFONT MakeHFont(HWND hwnd, const TFont& font);
COLORREF ToColorRef(TColor colour);
TKey KeyFromVk(WPARAM vk);
TShiftState ShiftNow();

class GdiCanvas : public TCanvas {
public:
    GdiCanvas(HDC dc, HWND window, int width, int height);
    ~GdiCanvas() override;
    void SetFont(const TFont& font) override;
    int TextWidth(const std::string& text) const override;
    int TextHeight() const override;
    void Clear() override;
    void FillRect(const TRect& r, TColor colour) override;
    void HatchRect(const TRect& r, TColor colour) override;
    void FrameRect(const TRect& r, TColor colour) override;
    void Line(TPoint from, TPoint to, TColor colour) override;
    void Text(const TRect& box, const std::string& text, TColor colour, TAlignment alignment,
              bool centred) override;
    std::string Elided(const std::string& text, int width) const override;
    void Draw(TPoint at, const TPicture& picture) override;

private:
    RECT toRect(const TRect& r) const;
    HDC dc_;
    HWND window_;
    int width_, height_;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};
