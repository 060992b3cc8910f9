/*
 * Passes the application's start, message loop, cursor and dialogs on to the toolkit's functions,
 * and keeps the timing of message processing. ProcessMessages notes the time at which it ended,
 * which TMessagePump reads to decide whether the next call is due. Pump tracking uses the same
 * clock to record the longest gap between calls.
 */
#include "Forms.h"

#include "Native.h"

#include <algorithm>
#include <chrono>

TScreen Screen;
TApplication Application;

static long long PumpClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TApplication::TApplication() : dialogs_(NativeDialogs()) {}

TApplication::~TApplication() {
    Finalize();
}

void TApplication::Initialize(const char* programPath) {
    if (!native_)
        native_ = NativeStartApplication(programPath);
}

int TApplication::Run() {
    return NativeRunApplication();
}

void TApplication::Finalize() {
    if (native_)
        NativeEndApplication(native_);
    // Cleared so that the destructor's call after an explicit Finalize ends nothing twice.
    native_ = nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    NativeSetScreenCursor(cursor);
}

TForm* TScreen::ActiveForm() const {
    return NativeActiveForm();
}

void TApplication::ProcessMessages() {
    if (tracking_)
        notePump();
    NativeProcessMessages();
    lastProcessedNs_ = PumpClockNs();
    if (tracking_)
        lastPumpNs_ = lastProcessedNs_; // the pump's own work is no gap
}

void TApplication::SetTitle(const std::string& title) {
    // Only message boxes carry the title, not the window captions.
    title_ = title;
}

void TApplication::notePump() {
    const long long now = PumpClockNs();
    stats_.maxGapNs = std::max(stats_.maxGapNs, now - lastPumpNs_);
    ++stats_.pumps;
    lastPumpNs_ = now;
}

void TApplication::BeginPumpTracking() {
    tracking_ = true;
    stats_ = {};
    lastPumpNs_ = PumpClockNs();
}

TApplication::PumpStats TApplication::EndPumpTracking() {
    notePump();
    // The notePump above measures the last gap but is no pump, so it is taken off the count.
    --stats_.pumps;
    tracking_ = false;
    return stats_;
}

// A stride of 0 would make the remainder in the call operator divide by zero, so it becomes 1; 20
// ms become 20000000 ns.
TMessagePump::TMessagePump(int intervalMs, unsigned stride)
    : intervalNs_(static_cast<long long>(intervalMs) * 1000000), stride_(stride == 0 ? 1 : stride) {
}

void TMessagePump::operator()() {
    // Reading the clock costs more than a short line's work; look every few calls.
    if (++calls_ % stride_ != 0)
        return;
    if (PumpClockNs() - Application.LastProcessedNs() < intervalNs_)
        return;
    Application.ProcessMessages();
}

std::string ErrorBoxText(const std::string& message) {
    // "Not found" gains a dot, while "Done." and "Done!" stay, since '!' sorts before '.'; the
    // unsigned cast makes bytes from 0x80 up sort after it.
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
    dialogs_ = dialogs ? std::move(dialogs) : NativeDialogs();
}
