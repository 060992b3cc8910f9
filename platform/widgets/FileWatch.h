#pragma once

// Watches one file by its path: after it changed (written, replaced, deleted
// and written anew) and then kept still for a quiet time, OnSettled runs,
// guarded; OnChanged runs at the first change after a settling. Polling the
// path follows a writer that replaces the file.

#include "platform/widgets/Widgets.h"

#include <cstdint>
#include <functional>
#include <string>

// When the file at path was last written, in local time: "2026-12-15 11:46";
// empty when nothing stands there.
std::string FileTimeText(const std::string& path);

class TFileWatch : public TComponent {
public:
    explicit TFileWatch(TComponent* owner = nullptr, int quietMs = 300, int pollMs = 100);

    // Starts watching path from its present state; an empty path stops.
    void Watch(const std::string& path);
    void Stop();
    // Waits for another quiet time before settling again, e.g. while the file
    // is still held open by its writer.
    void SettleAgainLater();

    std::function<void()> OnSettled;
    std::function<void()> OnChanged;

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void poll();

    std::string path_;
    TTimer* poll_;
    int quietMs_;
    Stamp seen_;
    bool pending_ = false;
    long long changedAt_ = 0;
};
