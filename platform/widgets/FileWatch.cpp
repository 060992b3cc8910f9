#include "FileWatch.h"

#include "Forms.h"
#include "platform/core/Os.h"

#include <chrono>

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
        pending_ = true;
        changedAt_ = at;
        return;
    }
    if (pending_ && now.exists && at - changedAt_ >= quietMs_) {
        pending_ = false;
        if (OnSettled)
            OnSettled(); // the timer's handler runs guarded
    }
}
