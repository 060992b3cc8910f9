#include "ByteScan.h"

#include <atomic>

namespace bytescan {

namespace {
std::atomic<unsigned> scalarKernels{0};
} // namespace

void RunScalar(unsigned kernels) {
    scalarKernels = kernels;
}

bool Scalar(Kernel kernel) {
    return (scalarKernels.load(std::memory_order_relaxed) & kernel) != 0;
}

// ---- the listing's lines (the split) ----

// ---- code lines (the decoder) ----

// ---- texts (reports, conversions) ----

} // namespace bytescan
