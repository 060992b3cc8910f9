/*
 * Holds the sizes in force in one object, handed out by reference; a ScopedTuning saves it,
 * overwrites it and puts it back, so nested scopes must end in the reverse order of their start.
 */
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
    return {.SplitInPartsBytes = 64,
            .MostSplitParts = 4,
            .SplitWhileReadingBytes = 64,
            .SiftInTwoLines = 4,
            .CallsReadInTwoLines = 8,
            .CallsEdgesInTwoLines = 4,
            .PrefetchItemsAhead = 1,
            .PrefetchLinesAhead = 1,
            .LargeBufferBytes = 64,
            .SplitMiddleLookBytes = 16,
            .SplitReadSliceBytes = 16,
            .SplitBatchLines = 2};
}
