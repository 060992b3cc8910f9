/*
 * Compares the file's existence, size and modification time on each timer tick with the last stamp
 * seen, and reports it settled once the stamp has held still for the quiet time. Watch takes the
 * first stamp, so only later differences count. poll and SettleAgainLater share the pending flag
 * and the time from which the quiet is counted.
 */
#include "FileWatch.h"

#include "Forms.h"
#include "platform/core/Os.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TFileWatch::TFileWatch(TComponent* owner, int quietMs, int pollMs)
    : TComponent(owner), poll_(new TTimer(this)), quietMs_(quietMs) {
    poll_->SetInterval(pollMs);
    poll_->OnTimer = [this] { poll(); };
}

std::string FileTimeText(const std::string& path) {
    const std::optional<os::LocalTime> t = os::LastWriteLocalTime(path);
    if (!t)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t->Year, t->Month, t->Day, t->Hour,
                  t->Minute);
    return text;
}

void TFileWatch::Watch(const std::string& path) {
    if (path.empty()) {
        Stop();
        return;
    }
    path_ = path;
    seen_ = stampNow();
    pending_ = false;
    poll_->SetEnabled(true);
}

void TFileWatch::Stop() {
    poll_->SetEnabled(false);
    pending_ = false;
}

void TFileWatch::SettleAgainLater() {
    pending_ = true;
    changedAt_ = nowMs();
}

TFileWatch::Stamp TFileWatch::stampNow() const {
    const FileFacts facts = os::FactsOfPath(path_);
    if (facts.Kind == FileKind::Missing)
        return {};
    return {true, facts.Size, facts.Modified};
}

void TFileWatch::poll() {
    const Stamp now = stampNow();
    const long long at = nowMs();
    if (!(now == seen_)) {
        seen_ = now;
        const bool first = !pending_;
        pending_ = true;
        changedAt_ = at;
        if (first && OnChanged)
            Guard(OnChanged);
        return;
    }
    // With 300 ms of quiet, a change seen at 1000 settles at the first poll from 1300 on. A
    // deleted file stays pending until it exists again.
    if (pending_ && now.exists && at - changedAt_ >= quietMs_) {
        // Cleared before the handler runs, so that a SettleAgainLater called from it can set it
        // again.
        pending_ = false;
        if (OnSettled)
            OnSettled(); // the timer's handler runs guarded
    }
}
