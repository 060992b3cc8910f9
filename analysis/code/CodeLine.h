#pragma once

// The code part's lines as the call graph reads them: a code or data line
// ("0xADDR\t0xHEX[ \t]*REST"), its mnemonic and operands, what it does and
// where it goes, a source reference and a label. The family's rules
// (analysis/device) say what differs.

#include "analysis/code/Lexer.h"
#include "analysis/device/Family.h"
#include "platform/core/ByteScan.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace code {

// A code or data line: data when REST starts with ";" or a digit, or follows
// a second tab where the family has literal pools.
struct CodeLine {
    std::uint64_t address = 0, value = 0;
    std::uint32_t size = 0; // in the listing's units
    std::size_t rest = 0;   // where the text after the opcode starts
    bool data = false;
    const char* fault = nullptr; // what is malformed
};

inline std::uint64_t hexValue(const char* p, std::size_t digits) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < digits; ++k)
        v = v << 4 | static_cast<std::uint8_t>(hexDigit(p[k]));
    return v;
}

// Every code line of a listing comes through here (so it is inline): the
// opcode's value only where it is wanted; limit is how far the text around
// the line can be read.
inline CodeLine parseCodeLine(const CodeRules& rules, std::string_view line, bool wantValue = true,
                              const char* limit = nullptr) {
    CodeLine c;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin + 2;
    const std::size_t addressDigits = bytescan::HexDigitsAt(p, end, limit ? limit : end);
    if (addressDigits == 0 || addressDigits > MaxOpcodeDigits) {
        c.fault = "address";
        return c;
    }
    c.address = hexValue(p, addressDigits);
    p += addressDigits;
    const char* const afterAddress = p;
    while (p < end && isBlank(*p))
        ++p;
    if (p == afterAddress || end - p < 2 || p[0] != '0' || p[1] != 'x') {
        c.fault = "no opcode after the address";
        return c;
    }
    p += 2;
    const std::size_t digits = bytescan::HexDigitsAt(p, end, limit ? limit : end);
    if (digits == 0 || digits > MaxOpcodeDigits ||
        (p + digits < end && !isBlank(p[digits]) && p[digits] != ';')) {
        c.fault = "opcode";
        return c;
    }
    if (wantValue)
        c.value = hexValue(p, digits);
    p += digits;
    c.size = rules.lineSize(digits);
    std::size_t tabs = 0;
    while (p < end && isBlank(*p))
        tabs += *p++ == '\t';
    c.rest = static_cast<std::size_t>(p - begin);
    const bool pool = rules.literalPools && tabs >= 2;
    c.data = p == end || *p == ';' || isDigit(*p) || pool;
    return c;
}

// The mnemonic of the text after an opcode; limit as for parseCodeLine.
inline Mnemonic mnemonicOf(const CodeRules& rules, std::string_view rest,
                           const char* limit = nullptr) {
    const char* const begin = rest.data();
    const bytescan::PackedWord w =
        bytescan::WordAt(begin, begin + rest.size(), limit, rules.dottedMnemonics);
    return {w.key, rest.substr(0, w.length), rest.substr(w.length)};
}

inline bool goesSomewhere(Op op) {
    return op == Op::Call || op == Op::Jump || op == Op::Branch;
}

struct Instruction {
    Mnemonic mnemonic;
    Operands operands;
    Op op = Op::None;
    std::string_view target; // the operand a call or jump goes to

    bool is(std::string_view name) const { return mnemonic.key == MnemonicKey(name); }
    bool isOneOf(std::initializer_list<std::string_view> names) const {
        for (std::string_view n : names)
            if (is(n))
                return true;
        return false;
    }
};

// A code line's text after the opcode, with its operands.
Instruction decode(const CodeRules& rules, std::string_view rest);

// Only what the first reading needs: the op, and a call's target; the
// operands split only where those depend on them.
struct Jump {
    Op op = Op::None;
    std::string_view callTarget;
};
Jump jumpOf(const CodeRules& rules, std::string_view rest, const char* limit);

// ";FILE,LINE :: TEXT" (a blank may follow the comma); textAt is where the
// text after " :: " starts.
bool readReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                   std::size_t& textAt);
// The same with the text, trimmed.
bool parseReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                    std::string_view& text);

// A label of the code part: "NAME:" from the line's first column.
bool isCodeLabel(std::string_view line, std::string_view trimmed);

// Raises the error of a malformed code line, naming it (index 0-based).
[[noreturn]] void badLine(std::size_t index, std::string_view line, const char* what);

} // namespace code
