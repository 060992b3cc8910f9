#include "Tuning.h"

namespace {
Tuning inForce;
} // namespace

const Tuning& CurrentTuning() {
    return inForce;
}

ScopedTuning::ScopedTuning(const Tuning& tuning) : before_(inForce) {
    inForce = tuning;
}

ScopedTuning::~ScopedTuning() {
    inForce = before_;
}

Tuning ScopedTuning::Tiny() {
    Tuning t;
    t.SplitInPartsBytes = 64;
    t.MostSplitParts = 4;
    t.SplitWhileReadingBytes = 64;
    t.SiftInTwoLines = 4;
    t.CallsReadInTwoLines = 8;
    t.CallsEdgesInTwoLines = 4;
    t.PrefetchItemsAhead = 1;
    t.PrefetchLinesAhead = 1;
    t.LargeBufferBytes = 64;
    t.SplitMiddleLookBytes = 16;
    t.SplitReadSliceBytes = 16;
    t.SplitBatchLines = 2;
    return t;
}
