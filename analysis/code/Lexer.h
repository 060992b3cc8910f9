#pragma once

// The code part's words: numbers in every form the listing writes, operands,
// and the symbol inside an operand. One copy, for the call graph and RAM.

#include "analysis/device/Mnemonics.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace code {

// An opcode word of more hex digits is not one instruction or data word.
inline constexpr std::size_t MaxOpcodeDigits = 16;
// A decimal number of more digits would not fit 64 bits.
inline constexpr std::size_t MaxDecimalDigits = 18;

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigits(std::string_view s); // not empty, digits only

// HexDigitValue without the call: every code line's address and opcode go
// through it.
inline constexpr std::array<std::int8_t, 256> HexDigits = [] {
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
    return t;
}();
inline int hexDigit(char c) {
    return HexDigits[static_cast<unsigned char>(c)];
}

// At most MaxOpcodeDigits hex digits, nothing else.
std::optional<std::uint64_t> hexNumber(std::string_view s);
// At most MaxDecimalDigits digits, nothing else.
std::optional<std::uint64_t> decimalNumber(std::string_view s);
// "12", "0x1F", "$1F": a number as the listing writes one.
std::optional<std::uint64_t> anyNumber(std::string_view s);

// Operands split at commas and blanks, up to a ";"; parentheses around a
// whole token go.
void splitOperands(std::string_view s, Operands& o);
Operands splitOperands(std::string_view s);

// "_f+0", "#lo_addr(_f+0)", "hi_addr(_f)": the symbol inside, without offset 0.
std::string_view symbolOf(std::string_view t);

} // namespace code
