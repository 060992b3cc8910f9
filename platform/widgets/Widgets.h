#pragma once

// The controls of the windows, free of any toolkit: components with their
// owner, controls with a parent, forms (top-level windows) with their
// anchoring and their hooks, labels, buttons, fill bars and timers.
//
// Each class is implemented twice, chosen by the build: on Qt widgets in
// qt/ and on Win32 in win32/. Operations are named as Qt names them
// (setEnabled, hide, setText, geometry, ...) and our own as the classic
// components do (Caption, SetCaption, Place, OnClick, ...). A control is
// created with new and its parent as owner; the owner deletes it. Handlers
// (OnClick, OnShow, ...) and the form hooks run inside Guard.

#include "platform/core/Controls.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Types.h"

#include <functional>
#include <string>
#include <vector>

// Each toolkit's side of a control, a timer or an application.
struct TNativeControl;
struct TNativeTimer;

enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// Maps the classic Windows faces to the free faces with the same metrics
// ("MS Sans Serif" to Liberation Sans, "Courier New" to Liberation Mono).
void InstallFontSubstitutes();
inline TFont MakeFont(const std::string& family, int pixelHeight) {
    return {family, pixelHeight, false};
}

// Something a window owns: deleted with its owner, the last made first.
class TComponent : public virtual IComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    // The component name, kept by the settings file and shown to tests.
    std::string Name() const override { return name_; }
    std::string objectName() const { return name_; }
    virtual void setObjectName(const std::string& name) { name_ = name; }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
    std::string name_;
};

class TForm;

// A control on screen. Geometry is in the parent's client coordinates, for a
// form in screen coordinates of its client area.
class TControl : public TComponent {
public:
    ~TControl() override;

    TControl* Parent() const { return parent_; }
    // The form the control is on (itself for a form).
    TForm* Form() const;
    void setObjectName(const std::string& name) override;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Shown, with every parent shown.
    bool isVisible() const;
    // Hidden by its own hide(), whatever its parents.
    bool isHidden() const;
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    TRect geometry() const;
    void setGeometry(const TRect& r);
    void setGeometry(int left, int top, int width, int height) {
        setGeometry(TRect(left, top, width, height));
    }
    int width() const { return geometry().width(); }
    int height() const { return geometry().height(); }
    TSize size() const { return geometry().size(); }
    TRect rect() const { return {0, 0, width(), height()}; }
    void resize(int width, int height);
    void resize(TSize size) { resize(size.Width, size.Height); }
    void move(int left, int top);
    // Fixes the width: a label with a fixed width keeps it whatever its caption.
    void setFixedWidth(int width);
    bool hasFixedWidth() const;
    TSize minimumSize() const;
    int minimumWidth() const { return minimumSize().Width; }
    int minimumHeight() const { return minimumSize().Height; }
    void setMinimumSize(int width, int height);

    void setFocus();
    bool hasFocus() const;

    TFont font() const;
    void setFont(const TFont& font);
    int TextWidth(const std::string& text) const;
    int TextHeight() const;
    // The colour of the control's text; TColor::Default() for its own.
    void setTextColor(TColor colour);

    // Paints again soon.
    void update();
    // Runs call from the event loop once everything pending is done;
    // dropped when the control is gone by then. Runs guarded.
    void InvokeLater(std::function<void()> call);

    TNativeControl& Native() const { return *native_; }

protected:
    explicit TControl(TControl* parent);
    // The toolkit side's constructors hand over the native control.
    void SetNative(TNativeControl* native) { native_ = native; }

private:
    TControl* parent_;
    TNativeControl* native_ = nullptr;
};

// A top-level window. Its hooks are virtual functions a window overrides;
// they run guarded.
class TForm : public TControl {
public:
    TForm();
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // Places a control and remembers its anchors for later resizes. A control
    // placed after a leader starts right of the leader's right edge where the
    // leader grows beyond the design, keeping its own right edge: a bar gives
    // way to its label's caption.
    void Place(TControl* control, int left, int top, int width, int height,
               int anchors = akLeft | akTop, const TControl* after = nullptr);
    // Places every control anew at the present size, e.g. after a caption grew.
    void Arrange();
    void CenterOnScreen();
    // The smallest client size at which no two placed controls overlap and
    // none leaves the window, given their anchors; set as the minimum size.
    void FitMinimumSize();
    // Tab moves from first to second, Shift+Tab back.
    void setTabOrder(TControl* first, TControl* second);

    // Brings a shown window to the front and gives it the focus.
    void raise();
    void activateWindow();
    // Hides the window as the user's closing does.
    void close();
    // The mouse cursor over this window.
    void setCursor(TCursor cursor);
    // The window itself takes the keyboard focus (a window without controls).
    void setFocusable(bool focusable);

    std::function<void()> OnShow;

    // The toolkit side's entry points, after the event itself is handled.
    void NativeShown();
    void NativeResized();

protected:
    // A key pressed in the window or any control of it that the control did
    // not use; true when the form used it.
    virtual bool KeyDown(TKey key, TShiftState shift);
    // The user closes the window.
    virtual void Closing() {}
    virtual void Resized() {}
    // Paints the client area; the background is already the window's own.
    virtual void Paint(TCanvas& canvas);
    virtual void MouseDown(TMouseButton button, TPoint at);
    virtual void MouseUp(TMouseButton button, TPoint at);
    virtual void MouseMove(TPoint at);
    // The tooltip at a point of the client area; empty for none.
    virtual std::string TooltipAt(TPoint at) const;

private:
    friend struct TFormHooks; // the toolkit side calls the hooks through it
    struct Anchored {
        TControl* control;
        TRect designed;
        int anchors;
        const TControl* after;
    };
    TRect placed(const Anchored& a, TSize client) const;

    std::vector<Anchored> anchored_;
    TSize designedClient_;
};

// The toolkit side's way into a form's hooks.
struct TFormHooks {
    static bool KeyDown(TForm& f, TKey key, TShiftState shift) { return f.KeyDown(key, shift); }
    static void Closing(TForm& f) { f.Closing(); }
    static void Paint(TForm& f, TCanvas& canvas) { f.Paint(canvas); }
    static void MouseDown(TForm& f, TMouseButton b, TPoint at) { f.MouseDown(b, at); }
    static void MouseUp(TForm& f, TMouseButton b, TPoint at) { f.MouseUp(b, at); }
    static void MouseMove(TForm& f, TPoint at) { f.MouseMove(at); }
    static std::string TooltipAt(const TForm& f, TPoint at) { return f.TooltipAt(at); }
};

// Moves a top-level window so it lies fully on the screen (work area) that
// holds near (or the primary screen), keeping its own position wherever that
// fits.
void KeepOnScreen(TForm* window, const TForm* near);

class TLabel : public TControl {
public:
    explicit TLabel(TControl* parent);
    std::string Caption() const;
    // The label grows with its caption unless it has a fixed width; the
    // controls placed after it follow (the form arranges them anew).
    void SetCaption(const std::string& caption);
    // The width the caption needs.
    int CaptionWidth() const;
    // The warning colour, for a message that needs care; the font stays.
    void SetWarning(bool warning);
    bool Warning() const { return warning_; }

private:
    bool warning_ = false;
};

class TButton : public TControl {
public:
    explicit TButton(TControl* parent);
    std::string text() const;
    // "&" marks the access key.
    void setText(const std::string& text);
    // A click by mouse or keyboard.
    std::function<void()> OnClick;
};

// A bar showing a fraction; a warning colour for a fraction that needs care.
class TProgressBar : public TControl {
public:
    explicit TProgressBar(TControl* parent);
    void SetFraction(double fraction);
    double Fraction() const { return position_ / 1000.0; }
    void SetWarning(bool warning);
    bool Warning() const { return warning_; }

private:
    int position_ = 0; // of 1000
    bool warning_ = false;
};

// Fires OnTimer every Interval ms while enabled; the handler runs guarded.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const;
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    std::function<void()> OnTimer;

private:
    TNativeTimer* native_;
    int interval_ = 1000;
};
