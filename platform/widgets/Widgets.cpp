#include "Widgets.h"

#include "Forms.h"
#include "QtText.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

void InstallFontSubstitutes() {
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
}

QFont MakeFont(const std::string& family, int pixelHeight) {
    QFont font(QString::fromStdString(family));
    font.setPixelSize(pixelHeight);
    return font;
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

std::string TForm::Caption() const {
    return FromQ(windowTitle());
}

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(ToQ(caption));
}

void TForm::Place(QWidget* control, int left, int top, int width, int height, int anchors) {
    // A label is at least as wide as its caption in the font at hand.
    if (auto* label = qobject_cast<QLabel*>(control);
        label && label->minimumWidth() != label->maximumWidth())
        width = std::max(width, label->sizeHint().width());
    control->setGeometry(left, top, width, height);
    if (designedClient_.isEmpty())
        designedClient_ = size();
    anchored_.push_back({control, QRect(left, top, width, height), anchors});
}

void TForm::CenterOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && OnShow)
        Guard(OnShow);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (designedClient_.isEmpty())
        return;
    const int dw = width() - designedClient_.width();
    const int dh = height() - designedClient_.height();
    for (const Anchored& a : anchored_) {
        QRect r = a.designed;
        if ((a.anchors & akRight) && (a.anchors & akLeft))
            r.setWidth(r.width() + dw);
        else if (a.anchors & akRight)
            r.moveLeft(r.left() + dw);
        if ((a.anchors & akBottom) && (a.anchors & akTop))
            r.setHeight(r.height() + dh);
        else if (a.anchors & akBottom)
            r.moveTop(r.top() + dh);
        // A label keeps the width its caption gave it.
        if (qobject_cast<QLabel*>(a.control))
            r.setSize(a.control->size());
        a.control->setGeometry(r);
    }
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

std::string TLabel::Caption() const {
    return FromQ(text());
}

void TLabel::SetCaption(const std::string& caption) {
    setText(ToQ(caption));
    if (minimumWidth() != maximumWidth())
        resize(sizeHint().width(), height());
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            Guard(OnClick);
    });
}

TTimer::TTimer(QObject* parent) : QObject(parent) {
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            Guard(OnTimer);
    });
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled && !timer_.isActive())
        timer_.start(interval_);
    else if (!enabled)
        timer_.stop();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    timer_.setInterval(ms);
}
