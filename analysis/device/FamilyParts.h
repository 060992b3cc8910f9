#pragma once

// What several families' tables share. Only the family files include it.

#include "analysis/device/Family.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace family {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "R12", "W3": prefix and a number of one or two digits up to limit.
constexpr bool numberedRegister(std::string_view t, char prefix, unsigned limit) {
    if (t.size() < 2 || t.size() > 3 || t[0] != prefix)
        return false;
    unsigned n = 0;
    for (char c : t.substr(1)) {
        if (!isDigit(c))
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n <= limit;
}

inline bool noRegister(std::string_view) {
    return false;
}

inline std::string_view firstOperand(const Mnemonic&, const LazyOperands& ops) {
    return ops().first();
}
inline std::string_view lastOperand(const Mnemonic&, const LazyOperands& ops) {
    return ops().last();
}

// A byte per two hex digits.
inline std::uint32_t bytesOfDigits(std::size_t digits) {
    return static_cast<std::uint32_t>(digits / 2);
}

// RAM bytes in [lo, hi) where RAM is everything from Start on.
template <std::uint64_t Start> std::uint64_t bytesFrom(std::uint64_t lo, std::uint64_t hi) {
    if (hi <= lo)
        return 0;
    return hi > std::max(lo, Start) ? hi - std::max(lo, Start) : 0;
}

// The 8-bit PICs' return stack top, TOSL, TOSH and TOSU, written as a task
// switch does.
inline constexpr std::array<RegisterWrite, 4> PicStackTopWrites = {{
    {MnemonicKey("MOVWF"), 0},
    {MnemonicKey("CLRF"), 0},
    {MnemonicKey("SETF"), 0},
    {MnemonicKey("MOVFF"), 1},
}};
inline constexpr std::array<std::string_view, 3> PicStackTop = {"TOSL", "TOSH", "TOSU"};

inline std::optional<std::uint32_t> softwareStack(std::string_view) {
    return std::nullopt;
}

} // namespace family
