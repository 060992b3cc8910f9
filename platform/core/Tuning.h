#pragma once

// Every size from which a speed trick takes over, in one place: from how many
// lines a pass runs in parts, how many parts, how far ahead memory is asked
// for. Tests and fuzz targets shrink them (ScopedTuning), so that the
// parallel and chunked paths run on inputs of a hundred lines; the program
// never changes them. A size of NoTrick turns its trick off, and a prefetch
// distance of 0 asks for nothing ahead: the benchmarks measure each trick so.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t NoTrick = SIZE_MAX;

struct Tuning {
    // A text at hand without a pump splits in parts from this many bytes on,
    // a part per processor (two at least) up to MostSplitParts: past four the
    // memory's speed, not the processors, sets the pace. 1 splits in one.
    std::size_t SplitInPartsBytes = std::size_t{8} << 20;
    std::size_t MostSplitParts = 4;
    // A text that arrives while it is split (the window's read) splits in
    // two halves from this many bytes on.
    std::size_t SplitWhileReadingBytes = std::size_t{8} << 20;
    // A list of this many lines or more is sifted in two halves at once.
    std::size_t SiftInTwoLines = 200000;
    // The call graph reads a listing of this many lines or more in two
    // halves at once (its records from half as many on), and the lines that
    // can add edges from this many on.
    std::size_t CallsReadInTwoLines = 200000;
    std::size_t CallsEdgesInTwoLines = 20000;
    // How many items, labels or lines ahead a scan asks for memory it will
    // visit.
    std::size_t PrefetchItemsAhead = 8;
    std::size_t PrefetchLinesAhead = 16;
    // A large table gives the pages of this many bytes or more of room
    // back at once (GiveBackRoom, LargeVector.h); what tables are on large
    // pages is the system's page size, which no run may change under them.
    std::size_t LargeBufferBytes = std::size_t{4} << 20;
    // A text split while it is read: the second half's first line is looked
    // for in this many bytes after the middle before all of it is read, and
    // the bytes come in slices of this many, which stay in the cache until
    // they are split.
    std::size_t SplitMiddleLookBytes = std::size_t{64} << 10;
    std::size_t SplitReadSliceBytes = std::size_t{256} << 10;
    // A split gathers the starts of this many lines (4096 at most), which
    // stay in the cache, before they reach the list.
    std::size_t SplitBatchLines = 4096;
};

// The sizes in force: the defaults above unless a ScopedTuning says otherwise.
const Tuning& CurrentTuning();

// Puts other sizes in force for as long as it lives; for tests and fuzz
// targets, set while no run is under way.
class ScopedTuning {
public:
    explicit ScopedTuning(const Tuning& tuning);
    ~ScopedTuning();
    ScopedTuning(const ScopedTuning&) = delete;
    ScopedTuning& operator=(const ScopedTuning&) = delete;

    // Sizes so small that every trick's path runs on a listing of a hundred
    // lines.
    static Tuning Tiny();

private:
    Tuning before_;
};
