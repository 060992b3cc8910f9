/*
 * Carries out the neutral canvas calls on a QPainter and keeps pictures as pixmaps painted off
 * screen. Colours come with each call, but the font stays in the painter, so SetFont governs the
 * measuring, eliding and text that follow. A picture is filled by a callback drawing on a
 * temporary canvas, and Draw later copies it to another one.
 */
#include "QtNative.h"
#include "QtText.h"

#include <QBrush>
#include <QFontMetrics>

void QtCanvas::SetFont(const TFont& font) {
    painter_.setFont(ToQ(font));
}

int QtCanvas::TextWidth(const std::string& text) const {
    return painter_.fontMetrics().horizontalAdvance(ToQ(text));
}

int QtCanvas::TextHeight() const {
    return painter_.fontMetrics().height();
}

void QtCanvas::Clear() {
    painter_.fillRect(widget_->rect(), widget_->palette().window());
}

void QtCanvas::FillRect(const TRect& r, TColor colour) {
    painter_.fillRect(ToQ(r), ToQ(colour));
}

void QtCanvas::HatchRect(const TRect& r, TColor colour) {
    painter_.fillRect(ToQ(r), QBrush(ToQ(colour), Qt::BDiagPattern));
}

void QtCanvas::FrameRect(const TRect& r, TColor colour) {
    painter_.setPen(ToQ(colour));
    // Qt's outline with a one-pixel pen reaches a pixel past the width and height, so a 10 by 5
    // frame is drawn as 9 by 4 to stay inside r.
    painter_.drawRect(ToQ(r).adjusted(0, 0, -1, -1));
}

void QtCanvas::Line(TPoint from, TPoint to, TColor colour) {
    painter_.setPen(ToQ(colour));
    painter_.drawLine(ToQ(from), ToQ(to));
}

void QtCanvas::Text(const TRect& box, const std::string& text, TColor colour, TAlignment alignment,
                    bool centred) {
    int flags = Qt::TextSingleLine | (centred ? Qt::AlignVCenter : Qt::AlignTop);
    flags |= alignment == TAlignment::Right    ? Qt::AlignRight
             : alignment == TAlignment::Center ? Qt::AlignHCenter
                                               : Qt::AlignLeft;
    painter_.setPen(ToQ(colour));
    painter_.drawText(ToQ(box), flags, ToQ(text));
}

std::string QtCanvas::Elided(const std::string& text, int width) const {
    return FromQ(painter_.fontMetrics().elidedText(ToQ(text), Qt::ElideRight, width));
}

void QtCanvas::Draw(TPoint at, const TPicture& picture) {
    if (!picture.IsNull())
        painter_.drawPixmap(ToQ(at), picture.Native()->pixmap);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

bool TPicture::IsNull() const {
    return !data_ || data_->pixmap.isNull();
}

void TPicture::Reset() {
    data_.reset();
}

void TPicture::Paint(const TControl& like, const std::function<void(TCanvas&)>& paint) {
    const QWidget* widget = NativeWidget(like);
    const qreal ratio = widget->devicePixelRatioF();
    auto data = std::make_unique<Data>();
    // The pixmap is sized in device pixels: a 100 by 40 widget at ratio 1.5 gets 150 by 60.
    // Setting the ratio lets the callback draw in the widget's own coordinates.
    data->pixmap = QPixmap(widget->size() * ratio);
    data->pixmap.setDevicePixelRatio(ratio);
    data->pixmap.fill(Qt::transparent);
    {
        QPainter painter(&data->pixmap);
        painter.setFont(widget->font());
        QtCanvas canvas(painter, widget);
        paint(canvas);
    }
    // Replaced only after the painter has ended, so the old picture stays if the callback throws.
    data_ = std::move(data);
}
