// The controls on Qt widgets.

#include "QtNative.h"
#include "QtText.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <optional>

namespace {
// AdoptWidget stores the control's address under this name and ControlOf reads it back, so both
// must use the same one.
const char* const controlProperty = "zelmoraControl";

// A top-level window: passes its events to the form's hooks.
class QtForm : public QWidget {
public:
    explicit QtForm(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {
        // Without tracking, Qt sends move events only while a button is held, and the MouseMove
        // hook would miss plain hovering.
        setMouseTracking(true);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Spontaneous events come from the window system, for instance when a minimised window is
        // restored. Only a show requested by the program is passed on.
        if (!event->spontaneous())
            form_->NativeShown();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form_->NativeResized();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Stays false unless the hook claims the key; an unclaimed key then gets Qt's default
        // handling. A key that KeyFromQt does not know reaches the hook as 0.
        bool used = false;
        Guard([&] {
            used = TFormHooks::KeyDown(*form_, KeyFromQt(event->key()),
                                       ShiftFromQt(event->modifiers()));
        });
        if (!used)
            QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        Guard([this] { TFormHooks::Closing(*form_); });
        // Accepted whatever the hook did, so the hook can react to the closing but cannot stop it.
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The canvas borrows the painter, and both end with this function. The hook must not keep
        // the canvas for later.
        QtCanvas canvas(painter, this);
        Guard([&] { TFormHooks::Paint(*form_, canvas); });
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Buttons other than left, right and middle give no value and are dropped without a call.
        if (auto button = buttonOf(event))
            Guard([&] {
                TFormHooks::MouseDown(*form_, *button, FromQ(event->position().toPoint()));
            });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (auto button = buttonOf(event))
            Guard(
                [&] { TFormHooks::MouseUp(*form_, *button, FromQ(event->position().toPoint())); });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Guard([&] { TFormHooks::MouseMove(*form_, FromQ(event->position().toPoint())); });
    }
    // Tooltips are handled here because the text depends on the position under the mouse. All
    // other events keep Qt's normal dispatch to the handlers above.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        std::string hint;
        Guard([&] { hint = TFormHooks::TooltipAt(*form_, FromQ(help->pos())); });
        // An empty hint also hides a tooltip still showing from another spot.
        if (hint.empty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), ToQ(hint), this);
        }
        return true;
    }

private:
    static std::optional<TMouseButton> buttonOf(const QMouseEvent* event) {
        switch (event->button()) {
        case Qt::LeftButton:
            return TMouseButton::Left;
        case Qt::RightButton:
            return TMouseButton::Right;
        case Qt::MiddleButton:
            return TMouseButton::Middle;
        default:
            return std::nullopt;
        }
    }

    TForm* form_;
};

QWidget* parentWidget(TControl* parent) {
    return parent ? NativeWidget(*parent) : nullptr;
}

} // namespace

// Returns a new wrapper that the control owns and deletes in its destructor. The property holds a
// plain pointer back to the control, which works because that destructor deletes the widget too.
TNativeControl* AdoptWidget(TControl* control, QWidget* widget) {
    widget->setProperty(controlProperty, QVariant::fromValue(static_cast<void*>(control)));
    return new TNativeControl{widget};
}

// Gives null once Qt has deleted the widget, because the wrapper holds it in a QPointer.
QWidget* NativeWidget(const TControl& control) {
    return control.Native().widget;
}

// Null for a null widget, and also for one that never went through AdoptWidget, since a missing
// property reads as a null pointer.
TControl* ControlOf(const QWidget* widget) {
    if (!widget)
        return nullptr;
    return static_cast<TControl*>(widget->property(controlProperty).value<void*>());
}

// IsDefault is not looked at here; a caller that needs the default colour must test it first, as
// setTextColor does.
QColor ToQ(TColor colour) {
    return QColor(colour.R, colour.G, colour.B);
}

QFont ToQ(const TFont& font) {
    QFont q(QString::fromStdString(font.Family));
    // A height of 0 or less leaves Qt's default size in place, as setPixelSize accepts only
    // positive values.
    if (font.PixelHeight > 0)
        q.setPixelSize(font.PixelHeight);
    q.setBold(font.Bold);
    return q;
}

// A font sized in points reports a pixel size of -1. ToQ skips such a height, so a round trip
// loses the point size.
TFont FromQ(const QFont& font) {
    return {font.family().toStdString(), font.pixelSize(), font.bold()};
}

namespace {
// Read in both directions, first match wins. Return stands before Enter, so vkReturn converts back
// to Qt::Key_Return, although both keys convert to vkReturn.
const std::pair<int, TKey> keys[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab},       {Qt::Key_Return, vkReturn},
    {Qt::Key_Enter, vkReturn},   {Qt::Key_Escape, vkEscape}, {Qt::Key_Space, vkSpace},
    {Qt::Key_PageUp, vkPrior},   {Qt::Key_PageDown, vkNext}, {Qt::Key_End, vkEnd},
    {Qt::Key_Home, vkHome},      {Qt::Key_Left, vkLeft},     {Qt::Key_Up, vkUp},
    {Qt::Key_Right, vkRight},    {Qt::Key_Down, vkDown},     {Qt::Key_Insert, vkInsert},
    {Qt::Key_Delete, vkDelete},  {Qt::Key_F1, vkF1},         {Qt::Key_F5, vkF5},
};
} // namespace

TKey KeyFromQt(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<TKey>(key); // the same codes
    for (const auto& [qt, ours] : keys)
        if (qt == key)
            return ours;
    // A key outside the letters, digits and table gives 0.
    return static_cast<TKey>(0);
}

int KeyToQt(TKey key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key == vkTab)
        return Qt::Key_Tab;
    for (const auto& [qt, ours] : keys)
        if (ours == key)
            return qt;
    return 0;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers) {
    // Collected in an int because or-ing the flags yields one. Modifiers other than Shift, Ctrl
    // and Alt, such as the keypad flag, are dropped.
    int shift = ssNone;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return static_cast<TShiftState>(shift);
}

Qt::KeyboardModifiers ShiftToQt(TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// Qt turns to a substitute only when the named family is not installed, so a machine that has
// these fonts still uses them.
void InstallFontSubstitutes() {
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
}

// Controls.

TControl::~TControl() {
    // The children go first, while this widget still holds them.
    DestroyComponents();
    // The QPointer is null if Qt has already deleted the widget, for example along with its
    // parent, and deleting null does nothing. The wrapper must go last because it holds that
    // pointer.
    if (native_)
        delete native_->widget.data();
    delete native_;
}

void TControl::setObjectName(const std::string& name) {
    TComponent::setObjectName(name);
    NativeWidget(*this)->setObjectName(QString::fromStdString(name));
}

bool TControl::isEnabled() const {
    return NativeWidget(*this)->isEnabled();
}
void TControl::setEnabled(bool enabled) {
    NativeWidget(*this)->setEnabled(enabled);
}
bool TControl::isVisible() const {
    return NativeWidget(*this)->isVisible();
}
// Not the opposite of isVisible: a child of a form that has not been shown yet is not visible, but
// counts as hidden only if it was hidden itself.
bool TControl::isHidden() const {
    return NativeWidget(*this)->isHidden();
}
void TControl::setVisible(bool visible) {
    NativeWidget(*this)->setVisible(visible);
}
TRect TControl::geometry() const {
    return FromQ(NativeWidget(*this)->geometry());
}
void TControl::setGeometry(const TRect& r) {
    NativeWidget(*this)->setGeometry(ToQ(r));
}
void TControl::resize(int width, int height) {
    NativeWidget(*this)->resize(width, height);
}
void TControl::move(int left, int top) {
    NativeWidget(*this)->move(left, top);
}
void TControl::setFixedWidth(int width) {
    NativeWidget(*this)->setFixedWidth(width);
}
// No flag is kept. Fixing the width sets the minimum and the maximum to the same value, and that
// is what is tested.
bool TControl::hasFixedWidth() const {
    const QWidget* w = NativeWidget(*this);
    return w->minimumWidth() == w->maximumWidth();
}
TSize TControl::minimumSize() const {
    const QSize s = NativeWidget(*this)->minimumSize();
    return {s.width(), s.height()};
}
void TControl::setMinimumSize(int width, int height) {
    NativeWidget(*this)->setMinimumSize(width, height);
}
void TControl::setFocus() {
    NativeWidget(*this)->setFocus();
}
bool TControl::hasFocus() const {
    return NativeWidget(*this)->hasFocus();
}
TFont TControl::font() const {
    return FromQ(NativeWidget(*this)->font());
}
void TControl::setFont(const TFont& font) {
    NativeWidget(*this)->setFont(ToQ(font));
}
int TControl::TextWidth(const std::string& text) const {
    return NativeWidget(*this)->fontMetrics().horizontalAdvance(ToQ(text));
}
int TControl::TextHeight() const {
    return NativeWidget(*this)->fontMetrics().height();
}
// Replaces the widget's whole style sheet. Pure red gives "color: #ff0000", and a default colour
// gives an empty sheet, which removes an earlier colour.
void TControl::setTextColor(TColor colour) {
    NativeWidget(*this)->setStyleSheet(
        colour.IsDefault ? QString() : "color: " + ToQ(colour).name(QColor::HexRgb));
}
void TControl::update() {
    QWidget* w = NativeWidget(*this);
    // A scroll area paints its contents on the viewport, a separate widget, so updating only the
    // outer one would leave old contents on screen.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->update();
    w->update();
}
// Runs the call after control has returned to the event loop, not inside this function. The widget
// is the timer's context, so a call still waiting is dropped when the control is destroyed.
void TControl::InvokeLater(std::function<void()> call) {
    QTimer::singleShot(0, NativeWidget(*this), [call = std::move(call)] { Guard(call); });
}

// Forms.

TForm::TForm() : TControl(nullptr) {
    SetNative(AdoptWidget(this, new QtForm(this)));
}

TForm::~TForm() = default;

std::string TForm::Caption() const {
    return FromQ(NativeWidget(*this)->windowTitle());
}

void TForm::SetCaption(const std::string& caption) {
    NativeWidget(*this)->setWindowTitle(ToQ(caption));
}

void TForm::CenterOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out task bars and panels. With no screen at all, the form
        // stays where it is.
        const QRect area = screen->availableGeometry();
        move(area.center().x() - width() / 2, area.center().y() - height() / 2);
    }
}

void TForm::setTabOrder(TControl* first, TControl* second) {
    QWidget::setTabOrder(NativeWidget(*first), NativeWidget(*second));
}

void TForm::raise() {
    NativeWidget(*this)->raise();
}
void TForm::activateWindow() {
    NativeWidget(*this)->activateWindow();
}
// Goes through QtForm::closeEvent, so the Closing hook runs just as it does when the user closes
// the window.
void TForm::close() {
    NativeWidget(*this)->close();
}
void TForm::setCursor(TCursor cursor) {
    NativeWidget(*this)->setCursor(cursor == TCursor::crHandPoint   ? Qt::PointingHandCursor
                                   : cursor == TCursor::crHourGlass ? Qt::WaitCursor
                                                                    : Qt::ArrowCursor);
}
void TForm::setFocusable(bool focusable) {
    NativeWidget(*this)->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
}

void KeepOnScreen(TForm* form, const TForm* near) {
    KeepWidgetOnScreen(NativeWidget(*form), near ? NativeWidget(*near) : nullptr);
}

void KeepWidgetOnScreen(QWidget* window, const QWidget* near) {
    // Prefers the screen that shows near, so a dialog stays on its owner's monitor, and falls back
    // to the primary one.
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // The frame includes the title bar and borders, but resize takes the size without them, so
    // their share is subtracted. With an area 1000 wide, a window of 1200 and a frame of 1210, the
    // new width is 1000 - 10 = 990.
    if (frame.width() > area.width() || frame.height() > area.height())
        window->resize(
            std::min(window->width(), area.width() - (frame.width() - window->width())),
            std::min(window->height(), area.height() - (frame.height() - window->height())));
    // Read again because the resize may have changed it.
    frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    // QRect's right is left + width - 1, hence the + 1: an area from 0 to 999 and a frame 300 wide
    // allow positions 0 to 700. The inner max keeps the upper bound from falling below the lower
    // when the window cannot shrink enough; its left edge then lines up with the area's.
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    // For a top-level window move takes the frame's corner, which is what at holds.
    if (at != frame.topLeft())
        window->move(at);
}

// Labels, buttons, bars, timers.

TLabel::TLabel(TControl* parent) : TControl(parent) {
    auto* label = new QLabel(parentWidget(parent));
    // Captions are shown literally. Qt would otherwise guess from the content and could read
    // markup in a caption as rich text.
    label->setTextFormat(Qt::PlainText);
    SetNative(AdoptWidget(this, label));
}

std::string TLabel::Caption() const {
    return FromQ(NativeAs<QLabel>(*this)->text());
}

void TLabel::SetCaption(const std::string& caption) {
    auto* label = NativeAs<QLabel>(*this);
    label->setText(ToQ(caption));
    // A label without a fixed width grows or shrinks to fit its caption. The form is arranged
    // again only when the width really changes, so a caption updated often at the same width costs
    // no layout.
    if (!hasFixedWidth() && label->width() != label->sizeHint().width()) {
        label->resize(label->sizeHint().width(), label->height());
        if (auto* form = dynamic_cast<TForm*>(Parent()))
            form->Arrange();
    }
}

void TLabel::SetWarning(bool warning) {
    warning_ = warning;
    // Only the text's colour is set; the rest, the font above all, stays
    // inherited, which a style sheet would not leave alone.
    QPalette colours;
    // Without a warning the palette stays empty, and setting an empty palette returns the label to
    // its inherited colours.
    if (warning)
        colours.setColor(QPalette::WindowText, ToQ(clWarning));
    NativeWidget(*this)->setPalette(colours);
}

int TLabel::CaptionWidth() const {
    // The width the caption needs, whatever width the label has now.
    return NativeWidget(*this)->sizeHint().width();
}

TButton::TButton(TControl* parent) : TControl(parent) {
    auto* button = new QPushButton(parentWidget(parent));
    // OnClick is read when the click happens, so it may be set after construction. Using the
    // button as context ends the connection along with the widget.
    QObject::connect(button, &QPushButton::clicked, button, [this] { RunHandler(OnClick); });
    SetNative(AdoptWidget(this, button));
}

std::string TButton::text() const {
    return FromQ(NativeAs<QPushButton>(*this)->text());
}

void TButton::setText(const std::string& text) {
    NativeAs<QPushButton>(*this)->setText(ToQ(text));
}

TProgressBar::TProgressBar(TControl* parent) : TControl(parent) {
    auto* bar = new QProgressBar(parentWidget(parent));
    // The bar counts in thousandses, the scale SetFraction computes its position in.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    SetNative(AdoptWidget(this, bar));
}

void TProgressBar::SetFraction(double fraction) {
    // Clamps first, then adds 0.5 so the cut to int rounds to nearest: 0.6667 gives 667 and 1.5
    // gives 1000.
    position_ = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000 + 0.5);
    NativeAs<QProgressBar>(*this)->setValue(position_);
}

void TProgressBar::SetWarning(bool warning) {
    warning_ = warning;
    // The empty sheet hands the bar back to the platform style.
    NativeWidget(*this)->setStyleSheet(
        warning ? "QProgressBar::chunk { background-color: " + ToQ(clWarning).name() + "; }"
                : QString());
}

TTimer::TTimer(TComponent* owner) : TComponent(owner), native_(new TNativeTimer) {
    native_->timer.setInterval(interval_);
    // The timer is created stopped. The connection has no context object, but it ends when the
    // destructor deletes the timer that sends the signal.
    QObject::connect(&native_->timer, &QTimer::timeout, [this] { RunHandler(OnTimer); });
}

TTimer::~TTimer() {
    delete native_;
}

bool TTimer::Enabled() const {
    return native_->timer.isActive();
}

void TTimer::SetEnabled(bool enabled) {
    // Starting a running QTimer would begin its period again, so enabling an enabled timer is left
    // without effect.
    if (enabled && !native_->timer.isActive())
        native_->timer.start(interval_);
    else if (!enabled)
        native_->timer.stop();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    // On a running timer Qt starts the new period from this moment. On a stopped one the value
    // waits for the next start.
    native_->timer.setInterval(ms);
}

// Check boxes and radio groups.

TCheckBox::TCheckBox(TControl* parent) : TControl(parent) {
    auto* box = new QCheckBox(parentWidget(parent));
    // Qt sends clicked for the user's action but not for setChecked, so changing the box from code
    // does not run OnClick.
    QObject::connect(box, &QCheckBox::clicked, box, [this] { RunHandler(OnClick); });
    SetNative(AdoptWidget(this, box));
}

bool TCheckBox::isChecked() const {
    return NativeAs<QCheckBox>(*this)->isChecked();
}
void TCheckBox::setChecked(bool checked) {
    NativeAs<QCheckBox>(*this)->setChecked(checked);
}
std::string TCheckBox::text() const {
    return FromQ(NativeAs<QCheckBox>(*this)->text());
}
void TCheckBox::setText(const std::string& text) {
    NativeAs<QCheckBox>(*this)->setText(ToQ(text));
}

namespace {
// The group's frame with its buttons in a grid; one button checked at most.
class QtRadioGroup : public QGroupBox {
public:
    explicit QtRadioGroup(TRadioGroup* group, QWidget* parent)
        : QGroupBox(parent), buttons(new QButtonGroup(this)), layout(new QGridLayout(this)) {
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(0);
        // A new choice toggles two buttons, the old one off and the new one on. Only the one
        // switched on is reported, and nothing is while updating is set.
        connect(buttons, &QButtonGroup::idToggled, this, [this, group](int id, bool checked) {
            if (!updating && checked)
                group->NativeChosen(id);
        });
    }
    QButtonGroup* buttons;
    QGridLayout* layout;
    // Set by TRadioButton::setChecked for the length of its own change.
    bool updating = false;
};
} // namespace

TRadioGroup::TRadioGroup(TControl* parent) : TControl(parent) {
    SetNative(AdoptWidget(this, new QtRadioGroup(this, parentWidget(parent))));
}

std::string TRadioGroup::title() const {
    return FromQ(NativeAs<QGroupBox>(*this)->title());
}

void TRadioGroup::setTitle(const std::string& title) {
    NativeAs<QGroupBox>(*this)->setTitle(ToQ(title));
}

void TRadioGroup::arrange() {
    auto* box = NativeAs<QtRadioGroup>(*this);
    // Takes the buttons out of the layout before placing them again. This does not delete them or
    // change their parent.
    for (TRadioButton* button : buttons_)
        box->layout->removeWidget(NativeWidget(*button));
    const int count = ItemCount();
    // Rounds up, and the loop then fills column by column. Five items in two columns give three
    // rows, so item 4 lands in row 1, column 1. columns_ must be above zero.
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    for (int i = 0; i < count; ++i)
        box->layout->addWidget(NativeWidget(*buttons_[static_cast<std::size_t>(i)]), i % rows,
                               i / rows);
}

TRadioButton::TRadioButton(TControl* parent, const std::string& caption) : TControl(parent) {
    // The parent must be a radio group, since the cast gives null for other widgets and the result
    // is used unchecked.
    auto* box = NativeAs<QtRadioGroup>(*parent);
    auto* button = new QRadioButton(ToQ(caption), box);
    // The id is the number of buttons already in the group, so the first gets 0 and the third gets
    // 2. NativeChosen receives this id as the choice.
    box->buttons->addButton(button, static_cast<int>(box->buttons->buttons().size()));
    SetNative(AdoptWidget(this, button));
}

bool TRadioButton::isChecked() const {
    return NativeAs<QRadioButton>(*this)->isChecked();
}

std::string TRadioButton::text() const {
    return FromQ(NativeAs<QRadioButton>(*this)->text());
}

void TRadioButton::setChecked(bool checked) {
    auto* box = NativeAs<QtRadioGroup>(*Parent());
    auto* button = NativeAs<QRadioButton>(*this);
    // Leaves early so that a call without a change does not touch the group.
    if (button->isChecked() == checked)
        return;
    // Must be set before setChecked, which sends its signal at once; otherwise a change made from
    // code would be reported as the user's choice.
    box->updating = true;
    // Unchecking the checked button leaves none checked only outside exclusivity.
    box->buttons->setExclusive(false);
    button->setChecked(checked);
    box->buttons->setExclusive(true);
    box->updating = false;
}
