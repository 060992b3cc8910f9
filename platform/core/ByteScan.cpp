/*
 * Finds line ends, hex digits, packed words, names, control bytes and substrings in raw text.
 * Scans come as a plain byte loop or library search and, where SSE2 is available, a sixteen-byte
 * route that has to give the same answer; a shared set of kernel bits picks between them on entry.
 * Wide routes may look past a text's end as far as the caller's limit, so what they find there is
 * cut off again. In the masks, bit k stands for byte k.
 */
#include "ByteScan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

namespace {
// One bit for each kernel held to its plain route; zero at the start leaves the wide routes on.
std::atomic<unsigned> scalarKernels{0};

} // namespace

// Replaces the whole set rather than adding to it, so RunScalar(0) turns all wide routes on again.
void RunScalar(unsigned kernels) {
    scalarKernels = kernels;
}

// The relaxed load gives the current bits but orders no other memory. Scans ask once on entry, so
// one already running keeps the route it took.
bool Scalar(Kernel kernel) {
    return (scalarKernels.load(std::memory_order_relaxed) & kernel) != 0;
}

// ---- the listing's lines (the split) ----

namespace {
// The line ends of a block from its CRs and LFs: the LF of a CR LF ends none.
inline std::uint64_t lineEnds(std::uint64_t crs, std::uint64_t lfs, bool crBefore) {
    // Shifting the CRs up by one marks the bytes right after them, and crBefore does the same for
    // byte 0. In "a\r\nb\n" the CR is bit 1 and the LFs are bits 2 and 4: bit 2 drops out, leaving
    // ends at 1 and 4.
    return crs | (lfs & ~((crs << 1) | std::uint64_t{crBefore}));
}

// Sifting is a template parameter so that the three extra comparisons cost nothing in the loop
// when they are off; their masks then keep their initial value.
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
            // Set after the tests above, which need to know about the byte before this one.
            crBefore = c == '\r';
        }
        blocks[b] = block;
    }
    // Handed back so that a CR LF split between two calls still counts as one line end.
    scan.CrBefore = crBefore;
}

#if defined(__SSE2__)
// The bits of sixteen bytes that equal the wanted one, at their place in the block.
inline std::uint64_t bitsOf(__m128i bytes, __m128i wanted, int part) {
    // The sixteen result bits are widened before the shift, which puts byte 5 of part 2 at bit 37.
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
        // Gathered over all four parts before the ends are worked out, because a CR at the end of
        // one part decides about an LF at the start of the next.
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
        // Bit 63 is the block's last byte, the one before the next block's byte 0.
        crBefore = (crs >> 63) != 0;
        blocks[b] = block;
    }
    scan.CrBefore = crBefore;
}
#endif

} // namespace

// Reads count whole blocks, so the caller must have that many bytes readable. Consecutive pieces
// of a text must be passed in order with the same scan, which carries the CR state across.
void MarkLineBlocks(const char* bytes, std::size_t count, LineScan& scan, LineBlock* blocks) {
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

// The digits are counted up to end, but memory may be read up to limit. With fewer than sixteen
// readable bytes the plain loop does the work.
std::size_t HexDigitsAt(const char* p, const char* end, [[maybe_unused]] const char* limit) {
#if defined(__SSE2__)
    if (limit - p >= 16 && !Scalar(CodeLines)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The comparisons are signed: bytes from 0x80 up are negative and fail the lower bound, so
        // they never pass as digits or letters.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
        // Setting this bit folds 'A' to 'F' onto 'a' to 'f', so one range test covers both cases.
        const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        // The upper sixteen bits of ~mask are set, which caps the count at 16. "12G" has mask bits
        // 0 and 1, so the first clear bit gives 2; the minimum then drops digits that lie past
        // end.
        const std::size_t n = std::min<std::size_t>(
            static_cast<std::size_t>(std::countr_zero(~mask)), static_cast<std::size_t>(end - p));
        if (n < 16)
            return n;
        return n + HexDigitsAtPlain(p + n, end);
    }
#endif
    return HexDigitsAtPlain(p, end);
}

// Packs a word, upper-cased, with its first character in the lowest byte and the length in the top
// byte. With dotted set, the key covers the part before the first dot while length still covers
// the whole word: "ab.cd" has length 5 and the key of "AB".
PackedWord WordAtPlain(const char* begin, const char* end, bool dotted) {
    std::uint64_t key = 0;
    std::size_t named = SIZE_MAX; // where a dotted word's name ends
    const char* p = begin;
    for (; p < end && !isBlank(*p); ++p) {
        const auto at = static_cast<std::size_t>(p - begin);
        // The name is complete, but the loop must go on to the blank to get the full length.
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
    // "Ab" becomes 0x0200000000004241. A key of 0 means an empty name or one too long to pack.
    // MostPacked must not exceed 7, or a character would share the length's byte.
    w.key = length > MostPacked ? 0 : key | std::uint64_t{length} << 56;
    return w;
}

PackedWord WordAt(const char* begin, const char* end, [[maybe_unused]] const char* limit,
                  bool dotted) {
#if defined(__SSE2__)
    // A null limit is allowed and selects the plain route.
    if (limit && limit - begin >= 16 && !Scalar(CodeLines)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const auto blanks = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        // The extra bit 16 gives countr_zero something to find when there is no blank, so the
        // result is at most 16. The minimum with end hides blanks behind the text.
        const std::size_t word =
            std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(blanks | 0x10000u)),
                                  static_cast<std::size_t>(end - begin));
        // Sixteen characters without a blank may be only the start of the word, so the plain
        // routine measures it instead.
        if (word < 16) {
            std::size_t named = word;
            if (dotted) {
                const auto dots = static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
                // Taking the minimum with word ignores a dot that belongs to a later word.
                named = std::min<std::size_t>(
                    static_cast<std::size_t>(std::countr_zero(dots | 0x10000u)), word);
            }
            PackedWord w;
            w.length = word;
            // A length of 0 must stay out, since the shift below would then be by 64, which is
            // undefined. The key keeps its initial value in the excluded cases, and that has to be
            // 0 to agree with WordAtPlain.
            if (named > 0 && named <= MostPacked) {
                const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
                const __m128i upper =
                    _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
                std::uint64_t key = 0;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(&key), upper);
                // Clears the loaded bytes behind the name: for two characters the mask is all ones
                // shifted right by 48, or 0xFFFF.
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
            // Only first letters are matched here; namesAt then checks each candidate, including
            // one whose remaining letters lie in the next sixteen bytes.
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, underscore), _mm_cmpeq_epi8(bytes, t)),
                _mm_cmpeq_epi8(bytes, pc))));
            // Candidates past end are dropped. The shift is below 16 here, so it is well defined.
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

// Ones for the bytes that belong to the text: size 3 gives binary 111. Size 64 is handled apart
// because a shift by 64 is undefined.
std::uint64_t inText(std::size_t size) {
    return size < 64 ? (std::uint64_t{1} << size) - 1 : ~std::uint64_t{0};
}

#if defined(__SSE2__)
// Where a text of at most 64 bytes can be read sixteen bytes at a time: in
// place where the text around it (up to limit) goes on that far, else from
// copy.
const char* readable(std::string_view text, const char* limit, char (&copy)[64]) {
    // A text longer than 64 bytes would overrun copy, so callers must keep to that bound.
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
    // A name starts where a run of name bytes begins with something other than a digit. In "a1 2b"
    // the runs begin at 0 and 3, and the digit at 3 rules out the second, so only bit 0 is left;
    // the b inside "2b" starts nothing.
    return {names, names & ~(names << 1) & ~digits};
}

NameMasks NamesIn(std::string_view text, [[maybe_unused]] const char* limit) {
#if defined(__SSE2__)
    if (!Scalar(RamNames)) {
        const std::size_t size = text.size();
        alignas(16) char copy[64];
        const char* bytes = readable(text, limit, copy);
        std::uint64_t names = 0, digits = 0;
        // SSE2 is used with strict comparisons, hence the bounds one step outside the range.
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
        // When the text is read in place, the last load can take in bytes that follow it.
        names &= inText(size);
        return {names, names & ~(names << 1) & ~digits};
    }
#endif
    return NamesInPlain(text);
}

// Mask n belongs to bytes[n]. The text may have at most 64 bytes, one for each bit.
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
        // Needed for the zero-filled copy too: looking for a NUL would otherwise match the
        // padding.
        for (std::uint64_t& mask : masks)
            mask &= inText(size);
        return masks;
    }
#endif
    return BytesInPlain(text, bytes);
}

// ---- texts (reports, conversions) ----

namespace {

// One table lookup a byte: a report is megabytes, nearly all of them kept.
constexpr std::array<char, 256> safeText = [] {
    std::array<char, 256> table{};
    // Of the bytes below 0x20 only the line feed passes, so tabs and CRs become '?' as well. Each
    // byte is replaced by exactly one, which keeps the text's length.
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
        // Tested before the replacement, which would turn a byte such as 0x81 into '?' and hide
        // it.
        beyond = beyond || static_cast<unsigned char>(bytes[at]) >= 0x80;
        bytes[at] = safeText[static_cast<unsigned char>(bytes[at])];
    }
    return beyond;
}

} // namespace

// Masks in place and tells whether the text held a byte from 0x80 up. Blocks of sixteen that need
// no look are skipped; the others go through the table.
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
            // Bytes beyond ASCII also lead here, so a skipped block can neither need masking nor
            // change the result.
            if (_mm_movemask_epi8(_mm_or_si128(below, _mm_cmpeq_epi8(block, del))) != 0)
                beyond = maskControlBytesPlain(bytes + at, 16) || beyond;
        }
    }
#endif
    // Handles the last bytes short of sixteen, or the whole text on the plain route. The call
    // stands left of || because it must run even when beyond is already true.
    return maskControlBytesPlain(bytes + at, size - at) || beyond;
}

std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
#if defined(__SSE2__)
    // The wide search needs two bytes of part to compare. Checking from first keeps the unsigned
    // subtraction from wrapping.
    if (!Scalar(TextSearch) && part.size() >= 2 && from < text.size() &&
        text.size() - from >= part.size() + 16) {
        const char* const begin = text.data();
        // The last place where part still fits into text.
        const char* const lastStart = begin + text.size() - part.size();
        const __m128i first = _mm_set1_epi8(part[0]);
        const __m128i second = _mm_set1_epi8(part[1]);
        const char* p = begin + from;
        // Both loads stay inside text: p + 16 <= lastStart + 1 - 1 + part.size().
        for (; p + 17 <= begin + text.size(); p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            // Bit k is set where the first two bytes of part stand at p + k. Looking for "ROM" in
            // "PROM" sets bit 1, and memcmp then has only the "M" left to compare.
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
            while (mask != 0) {
                const char* at = p + std::countr_zero(mask);
                // Comparing here would read past text. Candidates come in rising order, so no
                // later one can fit either.
                if (at > lastStart)
                    return std::string_view::npos;
                if (std::memcmp(at + 2, part.data() + 2, part.size() - 2) == 0)
                    return static_cast<std::size_t>(at - begin);
                mask &= mask - 1;
            }
        }
        // Fewer than seventeen bytes are left unsearched, too few for both loads.
        return text.find(part, static_cast<std::size_t>(p - begin));
    }
#endif
    return text.find(part, from);
}

} // namespace bytescan
