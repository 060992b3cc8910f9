// The 1-based text routines against plain versions built on std::string.

#include "FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "support/TextRoutines.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>

namespace {

// A small alphabet makes matches and near-matches, which the skip search
// has to get right, far more likely than arbitrary bytes do.
std::string narrowed(std::string text, bool narrow) {
    // The cast to unsigned char keeps the remainder at 0 to 2 for bytes from 0x80 up, so the
    // result is 'a', 'b' or 'c'. The byte 97 gives 97 % 3 = 1, hence 'b'.
    if (narrow)
        for (char& c : text)
            c = static_cast<char>('a' + static_cast<unsigned char>(c) % 3);
    return text;
}

// Positions count from 1, and 0 means not found. A start below 1 counts as 1; an empty sought text
// or a start past the end finds nothing. "ab" in "abab" from 2 is searched from offset 1, found at
// offset 2 and returned as 3.
std::int32_t referencePosFrom(const std::string& sought, const std::string& text,
                              std::int32_t start) {
    const std::int64_t from = start < 1 ? 1 : start;
    if (sought.empty() || from > static_cast<std::int64_t>(text.size()))
        return 0;
    const std::size_t at = text.find(sought, static_cast<std::size_t>(from - 1));
    return at == std::string::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

// Overwrites from a 1-based column, where 0 counts as 1, and fills a short line with spaces first.
// "XY" at column 2 of "abcd" gives "aXYd"; at column 5 of "abc" it gives "abc XY".
std::string referencePlaceAt(const std::string& text, const std::string& line,
                             std::uint16_t column) {
    const std::size_t before = column == 0 ? 0 : column - 1u;
    std::string head = line.substr(0, std::min(before, line.size()));
    head.resize(before, ' ');
    const std::size_t rest = before + text.size();
    return head + text + (rest < line.size() ? line.substr(rest) : std::string());
}

// Throws EIntOverflow exactly where the routine must.
std::string referenceCopyRange(const std::string& text, std::int32_t first, std::int32_t last) {
    // Taken in 64 bits so that the limits can be tested without overflowing here. With last at
    // 2147483647, first = 1 still passes, while first = 0 makes span + 1 one too large and throws.
    const std::int64_t span = static_cast<std::int64_t>(last) - first;
    if (span < std::numeric_limits<std::int32_t>::min() ||
        span > std::numeric_limits<std::int32_t>::max() ||
        span + 1 > std::numeric_limits<std::int32_t>::max())
        throw EIntOverflow();
    // The count comes from first as given, before it is raised to 1: first = -2 and last = 3 ask
    // for six characters from position 1.
    const std::int64_t count = span + 1;
    const std::int64_t from = first < 1 ? 1 : first;
    // A negative count has to stop here, as the cast below would turn it into a huge length; a
    // start past the end would make substr throw.
    if (count < 0 || from > static_cast<std::int64_t>(text.size()))
        return {};
    return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

// Removes the whole run of quotes at either end and keeps those inside. Once a first other
// character is found, the search from the back must find one too.
std::string referenceStripQuotes(const std::string& text) {
    const std::size_t b = text.find_first_not_of('"');
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of('"') - b + 1);
}

std::string describe(const char* routine, const std::string& a, const std::string& b,
                     std::int64_t n, const std::string& got, const std::string& want) {
    return std::string(routine) + "(" + Shown(a) + ", " + Shown(b) + ", " + std::to_string(n) +
           ")\n  gives  " + got + "\n  wanted " + want;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The draws below depend on each other's order: moving one changes what an existing input
    // stands for.
    const bool narrow = input.ConsumeBool();
    const std::string a = narrowed(input.ConsumeRandomLengthString(24), narrow);
    const std::string b = narrowed(input.ConsumeRandomLengthString(300), narrow);
    // Mostly positions near the text, sometimes anything at all.
    const bool anyNumber = input.ConsumeIntegralInRange<int>(0, 7) == 0;
    // The near range reaches three places beyond either end of b, so the clamping at both sides
    // gets exercised.
    auto position = [&] {
        return anyNumber ? input.ConsumeIntegral<std::int32_t>()
                         : input.ConsumeIntegralInRange<std::int32_t>(
                               -3, static_cast<std::int32_t>(b.size()) + 3);
    };
    const std::int32_t start = position();
    const std::int32_t first = position();
    const std::int32_t last = position();
    const auto column =
        anyNumber ? input.ConsumeIntegral<std::uint16_t>()
                  : input.ConsumeIntegralInRange<std::uint16_t>(
                        0, static_cast<std::uint16_t>(std::min<std::size_t>(b.size() + 4, 65535)));

    {
        const std::int32_t got = PosFrom(a, b, start);
        const std::int32_t want = referencePosFrom(a, b, start);
        Check(got == want, "PosFrom differs from std::string::find", [&] {
            return describe("PosFrom", a, b, start, std::to_string(got), std::to_string(want));
        });
    }
    {
        // PlaceAt changes its argument, so it works on a copy and b stays whole for the reference
        // and the later checks.
        std::string line = b;
        PlaceAt(a, line, column);
        const std::string want = referencePlaceAt(a, b, column);
        Check(line == want, "PlaceAt differs from the plain splice",
              [&] { return describe("PlaceAt", a, b, column, Shown(line), Shown(want)); });
    }
    {
        // An overflow leaves the marker in place, so the comparison demands that both sides throw
        // or that both give the same text.
        std::string got = "(EIntOverflow)";
        std::string want = "(EIntOverflow)";
        try {
            got = Shown(CopyRange(b, first, last));
        } catch (const EIntOverflow&) {
        }
        try {
            want = Shown(referenceCopyRange(b, first, last));
        } catch (const EIntOverflow&) {
        }
        Check(got == want, "CopyRange differs from the plain substring",
              [&] { return describe("CopyRange", b, std::to_string(first), last, got, want); });
    }
    {
        const std::string got = StripQuotes(b);
        const std::string want = referenceStripQuotes(b);
        Check(got == want, "StripQuotes differs from the plain trim of quotes",
              [&] { return describe("StripQuotes", b, "", 0, Shown(got), Shown(want)); });
    }
    return 0;
}
