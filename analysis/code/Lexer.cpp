/*
 * Turns listing text into numbers, operand lists and bare symbols. The number parsers take the
 * whole string or give nothing, and anyNumber picks one by prefix. splitOperands cuts the text in
 * one pass, and symbolOf can peel such an operand down to its symbol. Operands and symbols are
 * views into the caller's text, which must outlive them.
 */
#include "Lexer.h"

#include "platform/core/SysUtils.h"

#include <algorithm>

namespace code {

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

std::optional<std::uint64_t> hexNumber(std::string_view s) {
    // Sixteen hex digits fill 64 bits exactly, so with longer strings refused the multiplication
    // below cannot overflow.
    if (s.empty() || s.size() > MaxOpcodeDigits)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

std::optional<std::uint64_t> decimalNumber(std::string_view s) {
    if (s.empty() || s.size() > MaxDecimalDigits)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

std::optional<std::uint64_t> anyNumber(std::string_view s) {
    if (s.starts_with("0x") || s.starts_with("0X"))
        return hexNumber(s.substr(2));
    // A lone "$", or one before a non-hex character, falls through to decimalNumber, which rejects
    // it.
    if (s.starts_with("$") && s.size() > 1 && HexDigitValue(s[1]) >= 0)
        return hexNumber(s.substr(1));
    return decimalNumber(s);
}

namespace {
// What a byte is to splitOperands: a separator, a parenthesis, or neither.
enum : std::uint8_t { plainByte = 0, separatorByte = 1, parenthesisByte = 2 };
constexpr std::array<std::uint8_t, 256> operandBytes = [] {
    std::array<std::uint8_t, 256> t{};
    t[' '] = t['\t'] = t[','] = separatorByte;
    t['('] = t[')'] = parenthesisByte;
    return t;
}();
} // namespace

void splitOperands(std::string_view s, Operands& o) {
    o.count = 0;
    std::size_t i = 0;
    // Stops once Most operands are stored, which keeps add inside its array; the rest of the text
    // is dropped.
    while (i < s.size() && o.count < Operands::Most) {
        while (i < s.size() && operandBytes[static_cast<unsigned char>(s[i])] == separatorByte)
            ++i;
        if (i >= s.size() || s[i] == ';')
            break;
        const std::size_t start = i;
        std::uint8_t seen = 0;
        for (std::uint8_t c;
             i < s.size() && (c = operandBytes[static_cast<unsigned char>(s[i])]) != separatorByte;
             ++i)
            seen |= c;
        std::string_view t(s.data() + start, i - start);
        if (seen) {
            // Strips only an unpaired parenthesis: "(A, B)" splits into "(A" and "B)" and gives A
            // and B, while "lo_addr(_f)" stays whole for symbolOf.
            if (t.front() == '(' && t.find(')') == std::string_view::npos)
                t.remove_prefix(1);
            else if (t.back() == ')' && t.find('(') == std::string_view::npos)
                t.remove_suffix(1);
        }
        o.add(t);
    }
}

Operands splitOperands(std::string_view s) {
    Operands o;
    splitOperands(s, o);
    return o;
}

std::string_view symbolOf(std::string_view t) {
    if (t.starts_with('#'))
        t.remove_prefix(1);
    if (t.ends_with(')'))
        for (std::string_view wrap :
             {std::string_view("lo_addr("), std::string_view("hi_addr("),
              std::string_view("higher_addr("), std::string_view("highest_addr(")})
            if (t.starts_with(wrap)) {
                // For "lo_addr(_f+0)", 13 characters less the 8 of the wrapper and the closing one
                // leave the 4 of "_f+0".
                t = t.substr(wrap.size(), t.size() - wrap.size() - 1);
                break;
            }
    if (t.ends_with("+0"))
        t.remove_suffix(2);
    return t;
}

} // namespace code
