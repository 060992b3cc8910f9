// The call graph worked out beside the ROM analysis: its first pass needs no
// items, so it starts at once; the rest once the items are complete.

#include "analysis/calls/Analyzer.h"
#include "platform/core/Os.h"

#include <exception>
#include <memory>
#include <utility>

struct CallsBeside::State {
    State(const TStringList& lines, std::string_view deviceName, const ROMItems& items)
        : analyzer(lines, deviceName, items) {}

    void finish() {
        if (failed)
            return;
        try {
            result.emplace(analyzer.Finish(codeEnd));
        } catch (...) {
            failed = std::current_exception();
        }
    }

    enum Stage { Reading, CodeReadFirst, ItemsCompleteFirst };

    calls::Analyzer analyzer;
    std::size_t codeEnd = 0;
    std::optional<CallAnalysis> result;
    std::exception_ptr failed;
    // Whichever of the first pass and the items comes second starts the rest.
    std::atomic<int> stage{Reading};
    bool itemsComplete = false; // the caller's own
    // Last, so that they are waited for before the rest goes.
    std::optional<os::Worker> reader;
    std::optional<os::Worker> finisher;
};

CallsBeside::CallsBeside(const TStringList& lines, std::string_view deviceName,
                         const ROMItems& items)
    : state_(std::make_unique<State>(lines, deviceName, items)) {
    State& s = *state_;
    s.reader.emplace([&s] {
        try {
            s.codeEnd = s.analyzer.ReadCode();
        } catch (...) {
            s.failed = std::current_exception();
        }
        int reading = State::Reading;
        if (!s.stage.compare_exchange_strong(reading, State::CodeReadFirst))
            s.finish(); // the items were complete before the code was read
    });
}

CallsBeside::~CallsBeside() = default;

void CallsBeside::ItemsComplete() {
    State& s = *state_;
    if (std::exchange(s.itemsComplete, true))
        return; // said before: the rest runs once
    int reading = State::Reading;
    if (!s.stage.compare_exchange_strong(reading, State::ItemsCompleteFirst))
        s.finisher.emplace([&s] { s.finish(); }); // the reader has ended
}

bool CallsBeside::WaitFor(int ms) {
    State& s = *state_;
    return s.finisher ? s.finisher->WaitFor(ms) : s.reader->WaitFor(ms);
}

CallAnalysis CallsBeside::Take() {
    ItemsComplete();
    while (!WaitFor(1000)) {
    }
    State& s = *state_;
    if (s.failed)
        std::rethrow_exception(s.failed);
    return std::move(*s.result);
}
