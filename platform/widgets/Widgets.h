#pragma once

// Forms and the simple controls of the windows: labels, buttons, a timer, and
// anchoring that keeps a control's distance to the edges it is anchored to.

#include "platform/core/Controls.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// A font by name and pixel height; a missing face falls back to its
// metric-compatible free substitute (see InstallFontSubstitutes).
QFont MakeFont(const std::string& family, int pixelHeight);
// Maps the classic Windows faces to the free faces with the same metrics.
void InstallFontSubstitutes();

// A top-level window. Its create, show and destroy handlers run guarded.
class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // Places a control and remembers its anchors for later resizes. A control
    // placed after a leader starts right of the leader's right edge where the
    // leader grows beyond the design, keeping its own right edge: a bar gives
    // way to its label's caption.
    void Place(QWidget* control, int left, int top, int width, int height,
               int anchors = akLeft | akTop, const QWidget* after = nullptr);
    // Places every control anew at the present size, e.g. after a caption grew.
    void Arrange();
    void CenterOnScreen();
    // The smallest client size at which no two placed controls overlap and
    // none leaves the window, given their anchors; set as the minimum size.
    void FitMinimumSize();

    std::function<void()> OnShow;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchored {
        QWidget* control;
        QRect designed;
        int anchors;
        const QWidget* after;
    };
    QRect placed(const Anchored& a, QSize client) const;

    std::vector<Anchored> anchored_;
    QSize designedClient_;
};

// Moves a top-level window so it lies fully on the screen that holds near
// (or the primary screen), keeping its own position wherever that fits.
void KeepOnScreen(QWidget* window, const QWidget* near);

class TLabel : public QLabel, public IComponent {
public:
    explicit TLabel(QWidget* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }
    std::string Caption() const;
    // The label grows with its caption unless it has a fixed width; the
    // controls placed after it follow.
    void SetCaption(const std::string& caption);
    // The warning colour, for a message that needs care; the font stays.
    void SetWarning(bool warning);
    bool Warning() const { return warning_; }

private:
    bool warning_ = false;
};

class TButton : public QPushButton, public IComponent {
public:
    explicit TButton(QWidget* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    std::function<void()> OnClick;
};

// A bar showing a fraction; a warning colour for a fraction that needs care.
class TProgressBar : public QProgressBar, public IComponent {
public:
    explicit TProgressBar(QWidget* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }
    void SetFraction(double fraction);
    double Fraction() const { return value() / static_cast<double>(maximum()); }
    void SetWarning(bool warning);
    bool Warning() const { return warning_; }

private:
    bool warning_ = false;
};

// Fires OnTimer every Interval ms while enabled; the handler runs guarded.
class TTimer : public QObject, public IComponent {
public:
    explicit TTimer(QObject* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }
    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    std::function<void()> OnTimer;

private:
    QTimer timer_;
    int interval_ = 1000;
};
