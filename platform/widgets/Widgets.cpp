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

void TForm::Place(QWidget* control, int left, int top, int width, int height, int anchors,
                  const QWidget* after) {
    // A label is at least as wide as its caption in the font at hand.
    if (auto* label = qobject_cast<QLabel*>(control);
        label && label->minimumWidth() != label->maximumWidth())
        width = std::max(width, label->sizeHint().width());
    control->setGeometry(left, top, width, height);
    if (designedClient_.isEmpty())
        designedClient_ = size();
    anchored_.push_back({control, QRect(left, top, width, height), anchors, after});
}

void TForm::CenterOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

QRect TForm::placed(const Anchored& a, QSize client) const {
    const int dw = client.width() - designedClient_.width();
    const int dh = client.height() - designedClient_.height();
    QRect r = a.designed;
    if ((a.anchors & akRight) && (a.anchors & akLeft))
        r.setWidth(r.width() + dw);
    else if (a.anchors & akRight)
        r.moveLeft(r.left() + dw);
    if ((a.anchors & akBottom) && (a.anchors & akTop))
        r.setHeight(r.height() + dh);
    else if (a.anchors & akBottom)
        r.moveTop(r.top() + dh);
    if (a.after) {
        constexpr int gap = 4;
        r.setLeft(std::max(r.left(), std::min(r.right(), a.after->geometry().right() + 1 + gap)));
    }
    return r;
}

void TForm::FitMinimumSize() {
    // A control that stretches keeps at least this much of its designed size.
    constexpr int leastStretched = 40;
    auto fits = [&](QSize client) {
        std::vector<QRect> rects;
        for (const Anchored& a : anchored_) {
            QRect r = placed(a, client);
            if (qobject_cast<QLabel*>(a.control))
                r.setSize(a.designed.size());
            if (r.width() < std::min(leastStretched, a.designed.width()) ||
                r.height() < std::min(leastStretched, a.designed.height()) ||
                !QRect(QPoint(0, 0), client).contains(r))
                return false;
            rects.push_back(r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j]))
                    return false;
        return true;
    };
    QSize least = designedClient_;
    while (least.width() > 1 && fits({least.width() - 1, designedClient_.height()}))
        least.setWidth(least.width() - 1);
    while (least.height() > 1 && fits({least.width(), least.height() - 1}))
        least.setHeight(least.height() - 1);
    setMinimumSize(least);
}

void KeepOnScreen(QWidget* window, const QWidget* near) {
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.width() > area.width() || frame.height() > area.height())
        window->resize(
            std::min(window->width(), area.width() - (frame.width() - window->width())),
            std::min(window->height(), area.height() - (frame.height() - window->height())));
    frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    if (at != frame.topLeft())
        window->move(at);
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 1000);
    setTextVisible(false);
}

void TProgressBar::SetFraction(double fraction) {
    setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * maximum() + 0.5));
}

void TProgressBar::SetWarning(bool warning) {
    warning_ = warning;
    setStyleSheet(warning ? "QProgressBar::chunk { background-color: #c0392b; }" : "");
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && OnShow)
        Guard(OnShow);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void TForm::Arrange() {
    if (designedClient_.isEmpty())
        return;
    for (const Anchored& a : anchored_) {
        QRect r = placed(a, size());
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
    if (minimumWidth() != maximumWidth() && width() != sizeHint().width()) {
        resize(sizeHint().width(), height());
        if (auto* form = dynamic_cast<TForm*>(parentWidget()))
            form->Arrange();
    }
}

void TLabel::SetWarning(bool warning) {
    warning_ = warning;
    // Only the text's colour is set; the rest, the font above all, stays
    // inherited, which a style sheet would not leave alone.
    QPalette colours;
    if (warning)
        colours.setColor(QPalette::WindowText, QColor(0xc0, 0x39, 0x2b));
    setPalette(colours);
}

std::string TButton::Caption() const {
    return FromQ(text());
}

void TButton::SetCaption(const std::string& caption) {
    setText(ToQ(caption));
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
