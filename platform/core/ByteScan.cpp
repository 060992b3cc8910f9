#include "ByteScan.h"

#include <atomic>

namespace bytescan {

namespace {
std::atomic<bool> scalarOnly{false};
} // namespace

void ScanScalarOnly(bool only) {
    scalarOnly = only;
}

bool ScalarOnly() {
    return scalarOnly.load(std::memory_order_relaxed);
}

// ---- the listing's lines (the split) ----

// ---- code lines (the decoder) ----

// ---- texts (reports, conversions) ----

} // namespace bytescan
