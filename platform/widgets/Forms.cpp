#include "Forms.h"

#include "QtText.h"
#include "Widgets.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

TScreen Screen;
TApplication Application;

static long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == TCursor::crHourGlass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

TApplication::TApplication() : dialogs_(std::make_unique<QtDialogs>()) {}

void TApplication::SetTitle(const std::string& title) {
    // Only message boxes carry the title: as Qt's display name it would be
    // appended to every window caption on X11.
    title_ = title;
}

void TApplication::ProcessMessages() {
    if (tracking_)
        notePump();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (tracking_)
        lastPumpNs_ = nowNs(); // the pump's own work is no gap
}

void TApplication::notePump() {
    const long long now = nowNs();
    stats_.maxGapNs = std::max(stats_.maxGapNs, now - lastPumpNs_);
    ++stats_.pumps;
    lastPumpNs_ = now;
}

void TApplication::BeginPumpTracking() {
    tracking_ = true;
    stats_ = {};
    lastPumpNs_ = nowNs();
}

TApplication::PumpStats TApplication::EndPumpTracking() {
    notePump();
    --stats_.pumps;
    tracking_ = false;
    return stats_;
}

TMessagePump::TMessagePump(int intervalMs, unsigned stride)
    : intervalNs_(static_cast<long long>(intervalMs) * 1000000), last_(nowNs()),
      stride_(stride == 0 ? 1 : stride) {}

void TMessagePump::operator()() {
    // Reading the clock costs more than a short line's work; look every few calls.
    if (++calls_ % stride_ != 0)
        return;
    const long long now = nowNs();
    if (now - last_ < intervalNs_)
        return;
    Application.ProcessMessages();
    last_ = nowNs();
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void TApplication::HandleException(const std::exception& error) {
    ShowErrorMessage(error.what());
}

void TApplication::ShowErrorMessage(const std::string& message) {
    // The box must show even if the dialogs themselves fail.
    try {
        dialogs_->MessageBox(ErrorBoxText(message), title_, TMsgIcon::Error);
    } catch (...) {
    }
}

void TApplication::MessageBox(const std::string& text) {
    dialogs_->MessageBox(text, title_, TMsgIcon::None);
}

void TApplication::SetDialogs(std::unique_ptr<IDialogs> dialogs) {
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>();
}

std::optional<std::string> QtDialogs::OpenFile(const std::string& caption,
                                               const std::string& folder,
                                               const std::string& filter) {
    QFileDialog dialog(QApplication::activeWindow(), ToQ(caption), ToQ(folder), ToQ(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.adjustSize();
    KeepOnScreen(&dialog, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQ(dialog.selectedFiles().front());
}

void QtDialogs::MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case TMsgIcon::None:
        break;
    case TMsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ToQ(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(ToQ(prompt), &dialog);
    label->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(255);
    edit->setText(ToQ(value));
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = FromQ(edit->text());
    return true;
}
