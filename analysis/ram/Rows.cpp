// The rows of the Variables section: "0x0022       [2]    _i".

#include "analysis/ListingAnalysis.h"
#include "analysis/ram/RamParts.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <tuple>

namespace ram {

namespace {
// Addresses have at most 8 significant hex digits: PIC32 and ARM, the widest
// families, address 32 bits.
constexpr std::size_t MaxAddressDigits = 8;
// A size covers at most the 32-bit address space; 10 digits hold 4294967295.
constexpr std::size_t MaxSizeDigits = 10;

void skipBlanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
}

// The size's bracket with blanks around it; false where it is missing.
bool skipBracket(std::string_view s, std::size_t& i, char bracket) {
    skipBlanks(s, i);
    if (i >= s.size() || s[i] != bracket)
        return false;
    ++i;
    skipBlanks(s, i);
    return true;
}

} // namespace

bool parseRow(std::string_view s, Row& row) {
    if (s.size() < 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    std::size_t i = 2;
    std::uint64_t address = 0;
    std::size_t significant = 0;
    for (; i < s.size() && HexDigitValue(s[i]) >= 0; ++i) {
        address = address * 16 + static_cast<std::uint64_t>(HexDigitValue(s[i]));
        if (address != 0 && ++significant > MaxAddressDigits)
            return false;
    }
    if (i == 2)
        return false;
    row.addressText.assign(s.substr(0, i));
    row.address = static_cast<std::uint32_t>(address);
    if (!skipBracket(s, i, '['))
        return false;
    const std::size_t digitsFrom = i;
    std::uint64_t size = 0;
    for (; i < s.size() && code::isDigit(s[i]); ++i)
        size = size * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (i == digitsFrom || i - digitsFrom > MaxSizeDigits || size > UINT32_MAX)
        return false;
    row.size = static_cast<std::uint32_t>(size);
    if (!skipBracket(s, i, ']'))
        return false;
    const std::string_view name = s.substr(i);
    if (name.empty() || std::any_of(name.begin(), name.end(), IsTrimmedCharacter))
        return false;
    row.name.assign(name);
    return true;
}

std::vector<Row> readRows(const TStringList& lines, SectionBounds section,
                          const std::function<void()>& pump) {
    const std::size_t count = static_cast<std::size_t>(lines.Count());
    std::vector<Row> rows;
    for (std::size_t i = section.First; i <= section.Last && i < count; ++i) {
        if (pump)
            pump();
        const std::string_view trimmed = TrimmedView(lines[i]);
        if (trimmed.empty())
            continue;
        // An empty section ends at the next section's header, which can lie
        // where the first row would.
        if (trimmed.find(SectionMark) != std::string_view::npos)
            break;
        Row& row = rows.emplace_back();
        if (!parseRow(trimmed, row))
            throw Exception("Bad row in the Variables section, listing line " +
                            std::to_string(i + 1) + ": \"" + std::string(lines[i]) + "\"");
    }
    // Repeated rows count once.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.address, a.name, a.size) < std::tie(b.address, b.name, b.size);
    });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const Row& a, const Row& b) {
                               return a.address == b.address && a.size == b.size &&
                                      a.name == b.name;
                           }),
               rows.end());
    return rows;
}

} // namespace ram
