/*
 * Cuts, searches and overwrites byte strings by 1-based position. The routines share no state and
 * do not call one another. Positions are converted to 0-based indexes only at the moment of
 * access, and bytes are compared as they are, so letter case counts.
 */
#include "TextRoutines.h"

#include "platform/core/SysUtils.h"

#include <array>

std::string StripQuotes(std::string_view text) {
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return std::string(text);
}

std::string CopyRange(std::string_view text, std::int32_t first, std::int32_t last) {
    // Both ends count, so 3 to 5 gives 5 - 3 + 1 = 3 characters, and last = first - 1 gives none.
    const std::int32_t count = CheckedAddI32(CheckedSubI32(last, first), 1);
    return Copy(text, first, count);
}

std::int32_t PosFrom(std::string_view sought, std::string_view text, std::int32_t start) {
    const auto m = static_cast<std::int64_t>(sought.size());
    const auto n = static_cast<std::int64_t>(text.size());
    if (start < 1)
        start = 1;
    if (m == 0 || n < m || start > n)
        return 0;
    auto at = [](std::string_view s, std::int64_t pos) {
        return static_cast<unsigned char>(s[static_cast<std::size_t>(pos - 1)]);
    };
    if (m == 1) {
        const unsigned char c = at(sought, 1);
        for (std::int64_t i = start; i <= n; ++i)
            if (at(text, i) == c)
                return static_cast<std::int32_t>(i);
        return 0;
    }
    // Shift by the distance from the rightmost occurrence of the byte under the
    // window's last character to the end of sought (its last character aside).
    std::array<std::int32_t, 256> shift;
    shift.fill(static_cast<std::int32_t>(m));
    // Running from right to left lets the rightmost occurrence win: an entry once set is below m
    // and stays. For "abcab" this gives a = 1, c = 2, b = 3 and 5 for other bytes.
    for (std::int64_t j = m - 1; j >= 1; --j) {
        std::int32_t& entry = shift[at(sought, j)];
        if (entry == m)
            entry = static_cast<std::int32_t>(m - j);
    }
    const std::int64_t last = n - m + 1;
    std::int64_t i = start;
    while (i <= last) {
        std::int64_t k = m;
        std::int64_t p = i + m - 1;
        while (k >= 1 && at(sought, k) == at(text, p)) {
            --k;
            --p;
        }
        if (k == 0)
            return static_cast<std::int32_t>(i);
        i += shift[at(text, i + m - 1)];
    }
    return 0;
}

void PlaceAt(std::string_view text, std::string& line, std::uint16_t column) {
    const std::int64_t c = column == 0 ? 1 : column;
    // Deleting before inserting makes this an overwrite: "XY" at column 3 turns "abcdef" into
    // "abXYef".
    Delete(line, c, static_cast<std::int64_t>(text.size()));
    if (static_cast<std::int64_t>(line.size()) < c - 1)
        line.append(static_cast<std::size_t>(c - 1) - line.size(), ' ');
    Insert(text, line, c);
}
