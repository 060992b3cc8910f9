#include "FileWatch.h"

#include "Forms.h"
#include "QtText.h"

#include <QDateTime>
#include <QFileInfo>

TFileWatch::TFileWatch(QObject* parent, int quietMs, int pollMs)
    : QObject(parent), quietMs_(quietMs) {
    poll_.setInterval(pollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

std::string FileTimeText(const std::string& path) {
    const QFileInfo info(ToQ(path));
    if (!info.exists())
        return {};
    return FromQ(info.lastModified().toString("yyyy-MM-dd HH:mm"));
}

void TFileWatch::Watch(const std::string& path) {
    if (path.empty()) {
        Stop();
        return;
    }
    path_ = ToQ(path);
    seen_ = stampNow();
    pending_ = false;
    poll_.start();
}

void TFileWatch::Stop() {
    poll_.stop();
    pending_ = false;
}

void TFileWatch::SettleAgainLater() {
    pending_ = true;
    changedAt_ = QDateTime::currentMSecsSinceEpoch();
}

TFileWatch::Stamp TFileWatch::stampNow() const {
    QFileInfo info(path_);
    info.setCaching(false);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

void TFileWatch::poll() {
    const Stamp now = stampNow();
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    if (!(now == seen_)) {
        seen_ = now;
        const bool first = !pending_;
        pending_ = true;
        changedAt_ = at;
        if (first && OnChanged)
            Guard(OnChanged);
        return;
    }
    if (pending_ && now.exists && at - changedAt_ >= quietMs_) {
        pending_ = false;
        if (OnSettled)
            Guard(OnSettled);
    }
}
