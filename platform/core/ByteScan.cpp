#include "ByteScan.h"

#include <array>
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// One table lookup a byte: a report is megabytes, nearly all of them kept.
constexpr std::array<char, 256> safeText = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = (b < 0x20 && b != '\n') || b == 0x7F || b == 0x81 ||
                                                     b == 0x8D || b == 0x8F || b == 0x90 ||
                                                     b == 0x9D
                                                 ? '?'
                                                 : static_cast<char>(b);
    return table;
}();

bool maskControlBytesPlain(char* bytes, std::size_t size) {
    bool beyond = false;
    for (std::size_t at = 0; at < size; ++at) {
        beyond = beyond || static_cast<unsigned char>(bytes[at]) >= 0x80;
        bytes[at] = safeText[static_cast<unsigned char>(bytes[at])];
    }
    return beyond;
}

} // namespace

bool MaskControlBytes(char* bytes, std::size_t size) {
    std::size_t at = 0;
    bool beyond = false;
#if defined(__SSE2__)
    if (!Scalar(SafeText)) {
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i del = _mm_set1_epi8(0x7F);
        for (; at + 16 <= size; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            // Signed: a byte beyond ASCII is below the space too.
            const __m128i below =
                _mm_andnot_si128(_mm_cmpeq_epi8(block, lf), _mm_cmplt_epi8(block, space));
            if (_mm_movemask_epi8(_mm_or_si128(below, _mm_cmpeq_epi8(block, del))) != 0)
                beyond = maskControlBytesPlain(bytes + at, 16) || beyond;
        }
    }
#endif
    return maskControlBytesPlain(bytes + at, size - at) || beyond;
}

} // namespace bytescan
