#include "ByteScan.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
// The AVX2 kernels are built for the processors that have it and chosen at
// run time.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZELMORA_WIDE_KERNELS 1
#else
#define ZELMORA_WIDE_KERNELS 0
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

namespace {
std::atomic<unsigned> scalarKernels{0};

#if ZELMORA_WIDE_KERNELS
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
} // namespace

void RunScalar(unsigned kernels) {
    scalarKernels = kernels;
}

bool Scalar(Kernel kernel) {
    return (scalarKernels.load(std::memory_order_relaxed) & kernel) != 0;
}

// ---- the listing's lines (the split) ----

namespace {
// The line ends of a block from its CRs and LFs: the LF of a CR LF ends none.
inline std::uint64_t lineEnds(std::uint64_t crs, std::uint64_t lfs, bool crBefore) {
    return crs | (lfs & ~((crs << 1) | std::uint64_t{crBefore}));
}

template <bool sifting>
void markLinesPlain(const char* bytes, std::size_t count, LineScan& scan, LineBlock* blocks) {
    bool crBefore = scan.CrBefore;
    for (std::size_t b = 0; b < count; ++b, bytes += LineBlockBytes) {
        LineBlock block{};
        for (std::size_t i = 0; i < LineBlockBytes; ++i) {
            const char c = bytes[i];
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (c == '\r' || (c == '\n' && !crBefore))
                block.Ends |= bit;
            if (c == '\0')
                block.Nuls |= bit;
            if constexpr (sifting) {
                if (c == scan.Anywhere)
                    block.Anywhere |= bit;
                if (c == scan.Marked)
                    block.Marked |= bit;
                if (c == '\t')
                    block.Tabs |= bit;
            }
            crBefore = c == '\r';
        }
        blocks[b] = block;
    }
    scan.CrBefore = crBefore;
}

#if defined(__SSE2__)
// The bits of sixteen bytes that equal the wanted one, at their place in the block.
inline std::uint64_t bitsOf(__m128i bytes, __m128i wanted, int part) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))}
           << (16 * part);
}

template <bool sifting>
void markLines16(const char* bytes, std::size_t count, LineScan& scan, LineBlock* blocks) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    const __m128i anywhere = _mm_set1_epi8(scan.Anywhere);
    const __m128i marked = _mm_set1_epi8(scan.Marked);
    const __m128i tab = _mm_set1_epi8('\t');
    bool crBefore = scan.CrBefore;
    for (std::size_t b = 0; b < count; ++b, bytes += LineBlockBytes) {
        std::uint64_t lfs = 0, crs = 0;
        LineBlock block{};
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part) {
            const __m128i sixteen =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            lfs |= bitsOf(sixteen, lf, part);
            crs |= bitsOf(sixteen, cr, part);
            block.Nuls |= bitsOf(sixteen, nul, part);
            if constexpr (sifting) {
                block.Anywhere |= bitsOf(sixteen, anywhere, part);
                block.Marked |= bitsOf(sixteen, marked, part);
                block.Tabs |= bitsOf(sixteen, tab, part);
            }
        }
        block.Ends = lineEnds(crs, lfs, crBefore);
        crBefore = (crs >> 63) != 0;
        blocks[b] = block;
    }
    scan.CrBefore = crBefore;
}
#endif

#if ZELMORA_WIDE_KERNELS
[[gnu::target("avx2")]] inline std::uint64_t bitsOf(__m256i bytes, __m256i wanted, int half) {
    return std::uint64_t{
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)))}
           << (32 * half);
}

template <bool sifting>
[[gnu::target("avx2")]] void markLines32(const char* bytes, std::size_t count, LineScan& scan,
                                         LineBlock* blocks) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i anywhere = _mm256_set1_epi8(scan.Anywhere);
    const __m256i marked = _mm256_set1_epi8(scan.Marked);
    const __m256i tab = _mm256_set1_epi8('\t');
    bool crBefore = scan.CrBefore;
    for (std::size_t b = 0; b < count; ++b, bytes += LineBlockBytes) {
        std::uint64_t lfs = 0, crs = 0;
        LineBlock block{};
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            const __m256i thirtyTwo =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half));
            lfs |= bitsOf(thirtyTwo, lf, half);
            crs |= bitsOf(thirtyTwo, cr, half);
            block.Nuls |= bitsOf(thirtyTwo, nul, half);
            if constexpr (sifting) {
                block.Anywhere |= bitsOf(thirtyTwo, anywhere, half);
                block.Marked |= bitsOf(thirtyTwo, marked, half);
                block.Tabs |= bitsOf(thirtyTwo, tab, half);
            }
        }
        block.Ends = lineEnds(crs, lfs, crBefore);
        crBefore = (crs >> 63) != 0;
        blocks[b] = block;
    }
    scan.CrBefore = crBefore;
}
#endif
} // namespace

void MarkLineBlocks(const char* bytes, std::size_t count, LineScan& scan, LineBlock* blocks) {
#if ZELMORA_WIDE_KERNELS
    if (!Scalar(LineEndsWide) && hasAvx2()) {
        scan.Sifting ? markLines32<true>(bytes, count, scan, blocks)
                     : markLines32<false>(bytes, count, scan, blocks);
        return;
    }
#endif
#if defined(__SSE2__)
    if (!Scalar(LineEnds)) {
        scan.Sifting ? markLines16<true>(bytes, count, scan, blocks)
                     : markLines16<false>(bytes, count, scan, blocks);
        return;
    }
#endif
    scan.Sifting ? markLinesPlain<true>(bytes, count, scan, blocks)
                 : markLinesPlain<false>(bytes, count, scan, blocks);
}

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

std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
#if defined(__SSE2__)
    if (!Scalar(TextSearch) && part.size() >= 2 && from < text.size() &&
        text.size() - from >= part.size() + 16) {
        const char* const begin = text.data();
        const char* const lastStart = begin + text.size() - part.size();
        const __m128i first = _mm_set1_epi8(part[0]);
        const __m128i second = _mm_set1_epi8(part[1]);
        const char* p = begin + from;
        // Both loads stay inside text: p + 16 <= lastStart + 1 - 1 + part.size().
        for (; p + 17 <= begin + text.size(); p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
            while (mask != 0) {
                const char* at = p + std::countr_zero(mask);
                if (at > lastStart)
                    return std::string_view::npos;
                if (std::memcmp(at + 2, part.data() + 2, part.size() - 2) == 0)
                    return static_cast<std::size_t>(at - begin);
                mask &= mask - 1;
            }
        }
        return text.find(part, static_cast<std::size_t>(p - begin));
    }
#endif
    return text.find(part, from);
}

} // namespace bytescan
