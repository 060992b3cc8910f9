#pragma once

// The Qt side of the widget layer: each control's widget, and the
// conversions between our types and Qt's. Only qt/ and the Qt-only tests
// include this.

#include "platform/widgets/Canvas.h"
#include "platform/widgets/Widgets.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

struct TNativeControl {
    QPointer<QWidget> widget; // deleted with the control
};

struct TNativeTimer {
    QTimer timer;
};

struct TPicture::Data {
    QPixmap pixmap;
};

// Hands a new widget to its control, which deletes it.
TNativeControl* AdoptWidget(TControl* control, QWidget* widget);
QWidget* NativeWidget(const TControl& control);
template <class W> W* NativeAs(const TControl& control) {
    return dynamic_cast<W*>(NativeWidget(control));
}
// KeepOnScreen for any top-level widget, e.g. a dialog.
void KeepWidgetOnScreen(QWidget* window, const QWidget* near);
// The control a widget stands for, if any.
TControl* ControlOf(const QWidget* widget);

inline QRect ToQ(const TRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}
inline TRect FromQ(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}
inline QPoint ToQ(TPoint p) {
    return {p.X, p.Y};
}
inline TPoint FromQ(QPoint p) {
    return {p.x(), p.y()};
}
QColor ToQ(TColor colour);
QFont ToQ(const TFont& font);
TFont FromQ(const QFont& font);
TKey KeyFromQt(int key);
int KeyToQt(TKey key);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ShiftToQt(TShiftState shift);

class QtCanvas : public TCanvas {
public:
    QtCanvas(QPainter& painter, const QWidget* widget) : painter_(painter), widget_(widget) {}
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
    QPainter& painter_;
    const QWidget* widget_;
};
