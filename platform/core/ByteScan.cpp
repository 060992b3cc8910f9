#include "ByteScan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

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

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

std::size_t HexDigitsAtPlain(const char* p, const char* end) {
    std::size_t n = 0;
    while (p + n < end && isHexDigit(p[n]))
        ++n;
    return n;
}

std::size_t HexDigitsAt(const char* p, const char* end, [[maybe_unused]] const char* limit) {
#if defined(__SSE2__)
    if (limit - p >= 16 && !Scalar(CodeLines)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
        const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        const std::size_t n = std::min<std::size_t>(
            static_cast<std::size_t>(std::countr_zero(~mask)), static_cast<std::size_t>(end - p));
        if (n < 16)
            return n;
        return n + HexDigitsAtPlain(p + n, end);
    }
#endif
    return HexDigitsAtPlain(p, end);
}

PackedWord WordAtPlain(const char* begin, const char* end, bool dotted) {
    std::uint64_t key = 0;
    std::size_t named = SIZE_MAX; // where a dotted word's name ends
    const char* p = begin;
    for (; p < end && !isBlank(*p); ++p) {
        const auto at = static_cast<std::size_t>(p - begin);
        if (named != SIZE_MAX)
            continue;
        if (*p == '.' && dotted)
            named = at;
        else if (at < MostPacked)
            key |= std::uint64_t{static_cast<unsigned char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A'
                                                                                   : *p)}
                   << (8 * at);
    }
    PackedWord w;
    w.length = static_cast<std::size_t>(p - begin);
    const std::size_t length = named == SIZE_MAX ? w.length : named;
    w.key = length > MostPacked ? 0 : key | std::uint64_t{length} << 56;
    return w;
}

PackedWord WordAt(const char* begin, const char* end, [[maybe_unused]] const char* limit,
                  bool dotted) {
#if defined(__SSE2__)
    if (limit && limit - begin >= 16 && !Scalar(CodeLines)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const auto blanks = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        const std::size_t word =
            std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(blanks | 0x10000u)),
                                  static_cast<std::size_t>(end - begin));
        if (word < 16) {
            std::size_t named = word;
            if (dotted) {
                const auto dots = static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
                named = std::min<std::size_t>(
                    static_cast<std::size_t>(std::countr_zero(dots | 0x10000u)), word);
            }
            PackedWord w;
            w.length = word;
            if (named > 0 && named <= MostPacked) {
                const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
                const __m128i upper =
                    _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
                std::uint64_t key = 0;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(&key), upper);
                w.key = (key & (~std::uint64_t{0} >> (64 - 8 * named))) | std::uint64_t{named}
                                                                              << 56;
            }
            return w;
        }
    }
#endif
    return WordAtPlain(begin, end, dotted);
}

namespace {
// Whether a name can start at q: "_", "TOS", "PCL".
bool namesAt(const char* q, const char* end) {
    return *q == '_' || (*q == 'T' && end - q >= 3 && q[1] == 'O' && q[2] == 'S') ||
           (*q == 'P' && end - q >= 3 && q[1] == 'C' && q[2] == 'L');
}
} // namespace

bool NamesSomethingPlain(std::string_view text) {
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end; ++p)
        if (namesAt(p, end))
            return true;
    return false;
}

bool NamesSomething(std::string_view text, [[maybe_unused]] const char* limit) {
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    if (!Scalar(CodeLines)) {
        const __m128i underscore = _mm_set1_epi8('_'), t = _mm_set1_epi8('T'),
                      pc = _mm_set1_epi8('P');
        for (; p < end && limit - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, underscore), _mm_cmpeq_epi8(bytes, t)),
                _mm_cmpeq_epi8(bytes, pc))));
            if (end - p < 16)
                mask &= (1u << (end - p)) - 1;
            for (; mask; mask &= mask - 1)
                if (namesAt(p + std::countr_zero(mask), end))
                    return true;
        }
    }
#endif
    // The last wide look may have gone past end.
    return p < end && NamesSomethingPlain(std::string_view(p, static_cast<std::size_t>(end - p)));
}

namespace {
bool isNameByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '?' || c == '$';
}

std::uint64_t inText(std::size_t size) {
    return size < 64 ? (std::uint64_t{1} << size) - 1 : ~std::uint64_t{0};
}

#if defined(__SSE2__)
// Where a text of at most 64 bytes can be read sixteen bytes at a time: in
// place where the text around it (up to limit) goes on that far, else from
// copy.
const char* readable(std::string_view text, const char* limit, char (&copy)[64]) {
    if (limit - text.data() >= 64)
        return text.data();
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, text.data(), text.size());
    return copy;
}
#endif
} // namespace

NameMasks NamesInPlain(std::string_view text) {
    std::uint64_t names = 0, digits = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        names |= std::uint64_t{isNameByte(text[k])} << k;
        digits |= std::uint64_t{text[k] >= '0' && text[k] <= '9'} << k;
    }
    return {names, names & ~(names << 1) & ~digits};
}

NameMasks NamesIn(std::string_view text, [[maybe_unused]] const char* limit) {
#if defined(__SSE2__)
    if (!Scalar(RamNames)) {
        const std::size_t size = text.size();
        alignas(16) char copy[64];
        const char* bytes = readable(text, limit, copy);
        std::uint64_t names = 0, digits = 0;
        const auto inRange = [](__m128i b, char lo, char hi) {
            return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(lo - 1))),
                                 _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(hi + 1))));
        };
        for (std::size_t at = 0; at < size; at += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i digit = inRange(b, '0', '9');
            const __m128i name = _mm_or_si128(
                _mm_or_si128(digit, _mm_or_si128(inRange(b, 'a', 'z'), inRange(b, 'A', 'Z'))),
                _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')),
                             _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('?')),
                                          _mm_cmpeq_epi8(b, _mm_set1_epi8('$')))));
            names |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(name))} << at;
            digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digit))} << at;
        }
        names &= inText(size);
        return {names, names & ~(names << 1) & ~digits};
    }
#endif
    return NamesInPlain(text);
}

ThreeMasks BytesInPlain(std::string_view text, const std::array<char, 3>& bytes) {
    ThreeMasks masks{};
    for (std::size_t k = 0; k < text.size(); ++k)
        for (std::size_t n = 0; n < 3; ++n)
            masks[n] |= std::uint64_t{text[k] == bytes[n]} << k;
    return masks;
}

ThreeMasks BytesIn(std::string_view text, [[maybe_unused]] const char* limit,
                   const std::array<char, 3>& bytes) {
#if defined(__SSE2__)
    if (!Scalar(RamNames)) {
        const std::size_t size = text.size();
        alignas(16) char copy[64];
        const char* from = readable(text, limit, copy);
        ThreeMasks masks{};
        for (std::size_t at = 0; at < size; at += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            for (std::size_t n = 0; n < 3; ++n)
                masks[n] |= std::uint64_t{static_cast<std::uint16_t>(
                                _mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(bytes[n]))))}
                            << at;
        }
        for (std::uint64_t& mask : masks)
            mask &= inText(size);
        return masks;
    }
#endif
    return BytesInPlain(text, bytes);
}

// ---- texts (reports, conversions) ----

} // namespace bytescan
