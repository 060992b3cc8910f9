#pragma once

// Our texts are bytes, each one Windows-1252 character: the one table of
// them, for the UTF-8 of the reports and the UTF-16 of the toolkits. The five
// bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand
// for the code points of their own number, so that every byte survives a
// round trip.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace windows1252 {
// Code points of the bytes 0x80 to 0x9F; every other byte is its own.
inline constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace windows1252

// The character a byte stands for.
constexpr char16_t Windows1252Char(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? windows1252::high[byte - 0x80] : char16_t{byte};
}

// The byte that stands for a character; nothing for a character the code
// page has not.
constexpr std::optional<char> Windows1252Byte(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (std::size_t k = 0; k < windows1252::high.size(); ++k)
        if (windows1252::high[k] == ch)
            return static_cast<char>(0x80 + k);
    return std::nullopt;
}

// The characters of bytes, one each, into out (bytes.size() of them): a
// toolkit's own string type, sized beforehand.
template <class Char> void Windows1252ToUtf16(std::string_view bytes, Char* out) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = Char(Windows1252Char(static_cast<unsigned char>(bytes[i])));
}

// The bytes of UTF-16 text, one a unit, '?' for a character the code page
// has not.
template <class Char> std::string Utf16ToWindows1252(std::basic_string_view<Char> text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (Char ch : text)
        bytes += Windows1252Byte(static_cast<char16_t>(ch)).value_or('?');
    return bytes;
}
