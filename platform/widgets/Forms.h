#pragma once

// The application frame: the toolkit's start and message loop, title, the
// general error box, processing pending messages, the screen cursor, and the
// modal dialogs behind an interface that tests can script.

#include "platform/widgets/Types.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class TMsgIcon { None, Information, Warning, Error };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A modal message box with an OK button.
    virtual void MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) = 0;
    // A modal single-line input dialog working on value (at most 255
    // characters, all selected at the start). Returns true on OK, which is the
    // only way value changes.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // A modal open-file dialog that starts in folder (the current one when
    // empty); the chosen path, or nothing when cancelled.
    virtual std::optional<std::string>
    OpenFile(const std::string& caption, const std::string& folder, const std::string& filter) = 0;
};

// The real dialogs of the toolkit at hand.
std::unique_ptr<IDialogs> NativeDialogs();

class TForm;

class TScreen {
public:
    // The cursor over every window of the program (the hour glass while busy).
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // The window that has the focus, if it is one of ours.
    TForm* ActiveForm() const;

private:
    TCursor cursor_ = TCursor::crDefault;
};

extern TScreen Screen;

struct TNativeApplication;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Starts the toolkit for this process, before any window; the
    // arguments stay ours. Nothing when it already runs (the tests start it).
    void Initialize(const char* programPath);
    // The message loop, until the main window is closed; the exit code.
    int Run();
    // Ends what Initialize started, after the last window is gone.
    void Finalize();

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Lets the window process what is pending (paint, input, timers).
    void ProcessMessages();

    // Measures the longest stretch without ProcessMessages between Begin and
    // End, both ends included (for benchmarks).
    void BeginPumpTracking();
    struct PumpStats {
        long long maxGapNs = 0;
        long long pumps = 0;
    };
    PumpStats EndPumpTracking();

    // The general error box: the message, an error icon, OK, the title.
    void HandleException(const std::exception& error);
    void ShowErrorMessage(const std::string& message);

    // A message box of the program's own, with the title as caption.
    void MessageBox(const std::string& text);

    // When pending messages were last processed, on the pumps' clock.
    long long LastProcessedNs() const { return lastProcessedNs_; }

    IDialogs& Dialogs() { return *dialogs_; }
    // Replaces the dialogs (tests script them); null restores the real ones.
    void SetDialogs(std::unique_ptr<IDialogs> dialogs);

private:
    void notePump();

    std::string title_;
    std::unique_ptr<IDialogs> dialogs_;
    TNativeApplication* native_ = nullptr;
    bool tracking_ = false;
    long long lastPumpNs_ = 0;
    long long lastProcessedNs_ = 0;
    PumpStats stats_;
};

extern TApplication Application;

// Lets the window process pending messages from inside a long loop, handing
// control to the event loop only once every interval of work, so that a
// million-line loop is not slowed down by its pumps while the window still
// repaints. The interval counts from the last time any caller processed
// messages: a pump made for the next stage does not start the clock again.
class TMessagePump {
public:
    // stride: how many calls pass between two looks at the clock; 1 for
    // callers that call seldom, each call after much work.
    explicit TMessagePump(int intervalMs = 20, unsigned stride = 16);
    void operator()();

private:
    long long intervalNs_;
    unsigned stride_;
    unsigned calls_ = 0;
};

// The error box text: "." is appended when the last character sorts after "."
// in byte order.
std::string ErrorBoxText(const std::string& message);

// Runs a handler entered from the toolkit's event loop; an error it raises goes to the error box
// and never crosses the event loop.
template <class F> void Guard(F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        Application.HandleException(error);
    } catch (...) {
        Application.ShowErrorMessage("Unknown error");
    }
}

// Runs an event's handler (OnClick, OnShow, ...) under Guard, when one is set.
inline void RunHandler(const std::function<void()>& handler) {
    if (handler)
        Guard(handler);
}
