#include "CallGraph.h"

#include "analysis/ListingAnalysis.h"
#include "analysis/NameIndex.h"
#include "platform/core/LargeVector.h"
#include "platform/core/Os.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A listing of this many lines or more is read in two halves at once (and
// its records, about one per line of the code part, from half as many on).
constexpr std::size_t ReadInTwoLines = 200000;
// From this many lines that can add edges on, they are read in two halves.
constexpr std::size_t EdgesInTwoLines = 20000;
// Nodes reserved beyond the listed routines for the code the table does not
// list (reset and vector stubs, start-up blocks).
constexpr std::size_t ReservedRegions = 256;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// HexDigitValue without the call: every code line's address and opcode go
// through it.
constexpr std::array<std::int8_t, 256> hexDigits = [] {
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
    return t;
}();
int hexDigit(char c) {
    return hexDigits[static_cast<unsigned char>(c)];
}

std::optional<std::uint64_t> hexNumber(std::string_view s) {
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
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// "12", "0x1F", "$1F": a number as the listing writes one.
std::optional<std::uint64_t> anyNumber(std::string_view s) {
    if (s.starts_with("0x") || s.starts_with("0X"))
        return hexNumber(s.substr(2));
    if (s.starts_with("$") && s.size() > 1 && HexDigitValue(s[1]) >= 0)
        return hexNumber(s.substr(1));
    return decimalNumber(s);
}

// Operands split at commas and blanks; parentheses around a whole token go.
struct Operands {
    static constexpr std::size_t Most = 8;
    std::size_t count = 0;
    // The first count; the rest is never read, so never cleared: most code
    // lines split their operands.
    std::string_view item(std::size_t k) const { return {pieces[k].data, pieces[k].size}; }
    std::string_view first() const { return count ? item(0) : std::string_view(); }
    std::string_view last() const { return count ? item(count - 1) : std::string_view(); }
    void add(std::string_view t) { pieces[count++] = {t.data(), t.size()}; }

private:
    struct Piece {
        const char* data;
        std::size_t size;
    };
    std::array<Piece, Most> pieces;
};

// What a byte is to splitOperands: a separator, a parenthesis, or neither.
enum : std::uint8_t { plainByte = 0, separatorByte = 1, parenthesisByte = 2 };
constexpr std::array<std::uint8_t, 256> operandBytes = [] {
    std::array<std::uint8_t, 256> t{};
    t[' '] = t['\t'] = t[','] = separatorByte;
    t['('] = t[')'] = parenthesisByte;
    return t;
}();

void splitOperands(std::string_view s, Operands& o) {
    o.count = 0;
    std::size_t i = 0;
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

// "_f+0", "#lo_addr(_f+0)", "hi_addr(_f)": the symbol inside, without offset 0.
std::string_view symbolOf(std::string_view t) {
    if (t.starts_with('#'))
        t.remove_prefix(1);
    if (t.ends_with(')'))
        for (std::string_view wrap :
             {std::string_view("lo_addr("), std::string_view("hi_addr("),
              std::string_view("higher_addr("), std::string_view("highest_addr(")})
            if (t.starts_with(wrap)) {
                t = t.substr(wrap.size(), t.size() - wrap.size() - 1);
                break;
            }
    if (t.ends_with("+0"))
        t.remove_suffix(2);
    return t;
}

bool isRegisterName(DeviceFamily family, std::string_view t) {
    auto numbered = [&](char prefix, int limit) {
        if (t.size() < 2 || t.size() > 3 || t[0] != prefix)
            return false;
        const auto n = decimalNumber(t.substr(1));
        return n && *n <= static_cast<std::uint64_t>(limit);
    };
    switch (family) {
    case DeviceFamily::Pic16Bit:
        return numbered('W', 15);
    case DeviceFamily::Pic32:
        return numbered('R', 31) || t == "RA" || t == "SP" || t == "GP" || t == "FP";
    case DeviceFamily::Arm:
        return numbered('R', 15) || t == "LR" || t == "PC" || t == "SP" || t == "IP";
    case DeviceFamily::Avr:
        return numbered('R', 31) || t == "Z";
    default:
        return false;
    }
}

enum class Op : std::uint8_t { None, Call, Jump, Branch, Return };

// A mnemonic packed into one word with its length in the top byte, so that
// naming it costs one comparison. The names looked for are shorter than
// MaxMnemonicKey; a longer mnemonic packs to 0 and matches none.
constexpr std::size_t MaxMnemonicKey = 7;
constexpr std::uint64_t mnemonicKey(std::string_view m) {
    if (m.size() > MaxMnemonicKey)
        return 0;
    std::uint64_t key = std::uint64_t{m.size()} << 56;
    for (std::size_t k = 0; k < m.size(); ++k) {
        char c = m[k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        key |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * k);
    }
    return key;
}
constexpr std::uint64_t mn(std::string_view name) {
    return mnemonicKey(name);
}

// A code line's mnemonic: its word as written, packed upper case (ARM
// without its ".W"/".N"), and the operands' text after it.
struct Mnemonic {
    std::uint64_t key = 0;
    std::string_view word;
    std::string_view tail;
};

// One pass over the word, packing it as it goes (as mnemonicKey does); a
// word of fewer than sixteen bytes in one look where the text (up to limit)
// can be read that far.
Mnemonic mnemonicOf(DeviceFamily family, std::string_view rest,
                    [[maybe_unused]] const char* limit = nullptr) {
    const char* const begin = rest.data();
    const char* const end = begin + rest.size();
#if defined(__SSE2__)
    if (limit && limit - begin >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const auto blanks = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        const std::size_t word = std::min<std::size_t>(
            static_cast<std::size_t>(std::countr_zero(blanks | 0x10000u)), rest.size());
        if (word < 16) {
            std::size_t named = word;
            if (family == DeviceFamily::Arm) {
                const auto dots = static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
                named = std::min<std::size_t>(
                    static_cast<std::size_t>(std::countr_zero(dots | 0x10000u)), word);
            }
            Mnemonic m;
            m.word = std::string_view(begin, word);
            m.tail = std::string_view(begin + word, rest.size() - word);
            if (named > 0 && named <= MaxMnemonicKey) {
                const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
                const __m128i upper =
                    _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
                std::uint64_t key = 0;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(&key), upper);
                m.key = (key & (~std::uint64_t{0} >> (64 - 8 * named))) | std::uint64_t{named}
                                                                              << 56;
            }
            return m;
        }
    }
#endif
    std::uint64_t key = 0;
    std::size_t named = SIZE_MAX; // where an ARM mnemonic's dot ends its name
    const char* p = begin;
    for (; p < end && !isBlank(*p); ++p) {
        const auto at = static_cast<std::size_t>(p - begin);
        if (named != SIZE_MAX)
            continue;
        if (*p == '.' && family == DeviceFamily::Arm)
            named = at;
        else if (at < MaxMnemonicKey)
            key |= std::uint64_t{static_cast<unsigned char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A'
                                                                                   : *p)}
                   << (8 * at);
    }
    const auto word = static_cast<std::size_t>(p - begin);
    const std::size_t length = named == SIZE_MAX ? word : named;
    Mnemonic m;
    m.key = length > MaxMnemonicKey ? 0 : key | std::uint64_t{length} << 56;
    m.word = std::string_view(begin, word);
    m.tail = std::string_view(p, static_cast<std::size_t>(end - p));
    return m;
}

// What a mnemonic does; ops() gives the operands, asked only where the op
// depends on them.
template <typename Ops> Op opOf(DeviceFamily family, const Mnemonic& m, Ops&& ops) {
    Op op = Op::None;
    switch (family) {
    case DeviceFamily::MidRange8:
        switch (m.key) {
        case mn("CALL"):
            op = Op::Call;
            break;
        case mn("GOTO"):
            op = Op::Jump;
            break;
        case mn("RETURN"):
        case mn("RETLW"):
        case mn("RETFIE"):
            op = Op::Return;
            break;
        }
        break;
    case DeviceFamily::Pic18:
        switch (m.key) {
        case mn("CALL"):
        case mn("RCALL"):
            op = Op::Call;
            break;
        case mn("GOTO"):
        case mn("BRA"):
            op = Op::Jump;
            break;
        case mn("BC"):
        case mn("BNC"):
        case mn("BN"):
        case mn("BNN"):
        case mn("BOV"):
        case mn("BNOV"):
        case mn("BZ"):
        case mn("BNZ"):
            op = Op::Branch;
            break;
        case mn("RETURN"):
        case mn("RETFIE"):
        case mn("RETLW"):
            op = Op::Return;
            break;
        }
        break;
    case DeviceFamily::Pic16Bit:
        switch (m.key) {
        case mn("CALL"):
        case mn("RCALL"):
            op = Op::Call;
            break;
        case mn("GOTO"):
            op = Op::Jump;
            break;
        case mn("BRA"):
            op = ops().count > 1 ? Op::Branch : Op::Jump;
            break;
        case mn("RETURN"):
        case mn("RETLW"):
        case mn("RETFIE"):
            op = Op::Return;
            break;
        }
        break;
    case DeviceFamily::Pic32:
        switch (m.key) {
        case mn("JAL"):
        case mn("JALR"):
        case mn("BAL"):
            op = Op::Call;
            break;
        case mn("J"):
        case mn("B"):
            op = Op::Jump;
            break;
        case mn("JR"):
            op = ops().last() == "RA" ? Op::Return : Op::Jump;
            break;
        case mn("BEQ"):
        case mn("BNE"):
        case mn("BGEZ"):
        case mn("BGTZ"):
        case mn("BLEZ"):
        case mn("BLTZ"):
        case mn("BEQZ"):
        case mn("BNEZ"):
        case mn("BEQL"):
        case mn("BNEL"):
            op = Op::Branch;
            break;
        case mn("ERET"):
        case mn("DERET"):
            op = Op::Return;
            break;
        }
        break;
    case DeviceFamily::Arm:
        switch (m.key) {
        case mn("BL"):
        case mn("BLX"):
            op = Op::Call;
            break;
        case mn("B"):
            op = Op::Jump;
            break;
        case mn("BX"):
            op = ops().last() == "LR" ? Op::Return : Op::Jump;
            break;
        case mn("BEQ"):
        case mn("BNE"):
        case mn("BCS"):
        case mn("BCC"):
        case mn("BMI"):
        case mn("BPL"):
        case mn("BVS"):
        case mn("BVC"):
        case mn("BHI"):
        case mn("BLS"):
        case mn("BGE"):
        case mn("BLT"):
        case mn("BGT"):
        case mn("BLE"):
        case mn("BHS"):
        case mn("BLO"):
        case mn("CBZ"):
        case mn("CBNZ"):
            op = Op::Branch;
            break;
        case mn("POP"):
            for (std::size_t i = 0; i < ops().count; ++i)
                if (ops().item(i) == "PC" || ops().item(i) == "R15")
                    op = Op::Return;
            break;
        }
        break;
    case DeviceFamily::Avr:
        switch (m.key) {
        case mn("ICALL"):
        case mn("EICALL"):
        case mn("RCALL"):
        case mn("CALL"):
            op = Op::Call;
            break;
        case mn("IJMP"):
        case mn("EIJMP"):
        case mn("RJMP"):
        case mn("JMP"):
            op = Op::Jump;
            break;
        case mn("RET"):
        case mn("RETI"):
            op = Op::Return;
            break;
        default:
            // BRNE, BREQ, ...: any length, so by the word itself.
            if (m.word.size() > 2 && (m.word[0] == 'B' || m.word[0] == 'b') &&
                (m.word[1] == 'R' || m.word[1] == 'r'))
                op = Op::Branch;
        }
        break;
    }
    return op;
}

// The operand a call or jump goes to.
template <typename Ops>
std::string_view targetOf(DeviceFamily family, const Mnemonic& m, Ops&& ops) {
    if (family == DeviceFamily::Avr && (m.key == mn("ICALL") || m.key == mn("EICALL") ||
                                        m.key == mn("IJMP") || m.key == mn("EIJMP")))
        return "Z";
    const bool firstOperand = family == DeviceFamily::MidRange8 || family == DeviceFamily::Pic18;
    return firstOperand ? ops().first() : ops().last();
}

bool goesSomewhere(Op op) {
    return op == Op::Call || op == Op::Jump || op == Op::Branch;
}

struct Instruction {
    std::uint64_t mnemonic = 0; // mnemonicKey of the upper-case mnemonic
    Operands operands;
    Op op = Op::None;
    std::string_view target; // the operand a call or jump goes to

    bool is(std::string_view name) const { return mnemonic == mnemonicKey(name); }
    bool isOneOf(std::initializer_list<std::string_view> names) const {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return is(n); });
    }
};

// A code line's text after the opcode, with its operands.
Instruction decode(DeviceFamily family, std::string_view rest) {
    Instruction in;
    const Mnemonic m = mnemonicOf(family, rest);
    in.mnemonic = m.key;
    splitOperands(m.tail, in.operands);
    auto ops = [&]() -> const Operands& { return in.operands; };
    in.op = opOf(family, m, ops);
    if (goesSomewhere(in.op))
        in.target = targetOf(family, m, ops);
    return in;
}

// Only what the first reading needs: the op, and a call's target; the
// operands split only where those depend on them.
struct Jump {
    Op op = Op::None;
    std::string_view callTarget;
};

Jump jumpOf(DeviceFamily family, std::string_view rest, const char* limit) {
    const Mnemonic m = mnemonicOf(family, rest, limit);
    Operands operands;
    bool split = false;
    auto ops = [&]() -> const Operands& {
        if (!split) {
            splitOperands(m.tail, operands);
            split = true;
        }
        return operands;
    };
    Jump j;
    j.op = opOf(family, m, ops);
    if (j.op == Op::Call)
        j.callTarget = targetOf(family, m, ops);
    return j;
}

// Whether the text after an opcode can name a routine or the stack or PC
// registers: every routine name holds "_", those registers are named. limit
// is where the text the line lies in ends: sixteen bytes are looked at
// at once where they can be read.
bool namesSomething(std::string_view rest, [[maybe_unused]] const char* limit) {
    const char* p = rest.data();
    const char* const end = p + rest.size();
    auto at = [&](const char* q) {
        return *q == '_' || (*q == 'T' && end - q >= 3 && q[1] == 'O' && q[2] == 'S') ||
               (*q == 'P' && end - q >= 3 && q[1] == 'C' && q[2] == 'L');
    };
#if defined(__SSE2__)
    const __m128i underscore = _mm_set1_epi8('_'), t = _mm_set1_epi8('T'), pc = _mm_set1_epi8('P');
    for (; p < end && limit - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, underscore), _mm_cmpeq_epi8(bytes, t)),
                         _mm_cmpeq_epi8(bytes, pc))));
        if (end - p < 16)
            mask &= (1u << (end - p)) - 1;
        for (; mask; mask &= mask - 1)
            if (at(p + std::countr_zero(mask)))
                return true;
    }
#endif
    for (; p < end; ++p)
        if (at(p))
            return true;
    return false;
}

[[noreturn]] void badLine(std::size_t index, std::string_view line, const char* what) {
    throw Exception(std::string("Bad code line (") + what + "), listing line " +
                    std::to_string(index + 1) + ": \"" + std::string(line) + "\"");
}

// Size in the listing's units of a code or data line with digits hex digits.
std::uint32_t lineSize(DeviceFamily family, std::size_t digits) {
    switch (family) {
    case DeviceFamily::MidRange8:
        return 1;
    case DeviceFamily::Pic16Bit:
        return static_cast<std::uint32_t>(digits % 6 == 0 ? digits / 3 : digits / 2);
    case DeviceFamily::Avr:
        return static_cast<std::uint32_t>(digits / 4); // the tables count words
    default:
        return static_cast<std::uint32_t>(digits / 2);
    }
}

// Listing addresses per unit of the tables' sizes: AVR lists byte addresses
// and counts words.
std::uint64_t addressesPerUnit(DeviceFamily family) {
    return family == DeviceFamily::Avr ? 2 : 1;
}

// A numeric call or jump target as a listing address.
std::uint64_t numericTarget(DeviceFamily family, std::uint64_t n) {
    return family == DeviceFamily::Avr ? n * 2 : n;
}

// "0xADDR\t0xHEX[ \t]*REST": data when REST starts with ";" or a digit, or on
// ARM and PIC32 follows a second tab (literal pools).
struct CodeLine {
    std::uint64_t address = 0, value = 0;
    std::uint32_t size = 0;
    std::size_t rest = 0;
    bool data = false;
    const char* fault = nullptr; // what is malformed
};

// How many hex digits follow from p on (up to end): sixteen bytes looked at
// at once where the text (up to limit) can be read that far.
std::size_t hexDigitsAt(const char* p, const char* end, [[maybe_unused]] const char* limit) {
    std::size_t n = 0;
#if defined(__SSE2__)
    if (limit - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
        const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        n = std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(~mask)),
                                  static_cast<std::size_t>(end - p));
        if (n < 16)
            return n;
    }
#endif
    while (p + n < end && hexDigit(p[n]) >= 0)
        ++n;
    return n;
}

std::uint64_t hexValue(const char* p, std::size_t digits) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < digits; ++k)
        v = v << 4 | static_cast<std::uint8_t>(hexDigit(p[k]));
    return v;
}

// Every code line of a listing comes through here: pointers, no call. The
// opcode's value only where it is wanted; limit as for hexDigitsAt.
CodeLine parseCodeLine(DeviceFamily family, std::string_view line, bool wantValue = true,
                       const char* limit = nullptr) {
    CodeLine c;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin + 2;
    const std::size_t addressDigits = hexDigitsAt(p, end, limit ? limit : end);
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
    const std::size_t digits = hexDigitsAt(p, end, limit ? limit : end);
    if (digits == 0 || digits > MaxOpcodeDigits ||
        (p + digits < end && !isBlank(p[digits]) && p[digits] != ';')) {
        c.fault = "opcode";
        return c;
    }
    if (wantValue)
        c.value = hexValue(p, digits);
    p += digits;
    c.size = lineSize(family, digits);
    std::size_t tabs = 0;
    while (p < end && isBlank(*p))
        tabs += *p++ == '\t';
    c.rest = static_cast<std::size_t>(p - begin);
    const bool pool = (family == DeviceFamily::Arm || family == DeviceFamily::Pic32) && tabs >= 2;
    c.data = p == end || *p == ';' || isDigit(*p) || pool;
    return c;
}

// ";FILE,LINE :: TEXT" (a blank may follow the comma); textAt is where the
// text after " :: " starts.
bool readReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                   std::size_t& textAt) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const auto* comma = static_cast<const char*>(std::memchr(begin, ',', line.size()));
    if (!comma || comma == begin)
        return false;
    const char* p = comma + 1;
    while (p < end && isBlank(*p))
        ++p;
    const char* const digits = p;
    std::uint32_t n = 0;
    for (; p < end && isDigit(*p); ++p)
        n = n * 10 + static_cast<std::uint32_t>(*p - '0');
    if (p == digits || p - digits > 9 || end - p < 4 || std::memcmp(p, " :: ", 4) != 0)
        return false;
    file = std::string_view(begin + 1, static_cast<std::size_t>(comma - begin - 1));
    number = n;
    textAt = static_cast<std::size_t>(p - begin) + 4;
    return true;
}

bool parseReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                    std::string_view& text) {
    std::size_t textAt = 0;
    if (!readReference(line, file, number, textAt))
        return false;
    text = TrimmedView(line.substr(textAt));
    return true;
}

// A label of the code part: "NAME:" from the line's first column.
bool isCodeLabel(std::string_view line, std::string_view trimmed) {
    return trimmed.size() > 1 && trimmed.back() == ':' && !isBlank(line.front()) &&
           std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return isBlank(c); });
}

// One line of the code part that matters, as its one reading finds it: a
// million of them in a large listing, so 24 bytes each and no string.
enum class LineKind : std::uint8_t { Code, Data, Label, Reference, End };

struct Record {
    std::uint64_t address; // code and data; a label's, of the code after it; a reference's line
    std::uint32_t line;
    std::uint32_t owner; // UINT32_MAX for none
    std::uint32_t at;    // code and data: where the text after the opcode starts;
                         // a reference: its file name's length
    LineKind kind;
    Op op;
    std::uint8_t size;
    bool edges; // read again for edges: data, or code that jumps or names something
};
static_assert(MaxOpcodeDigits / 2 <= UINT8_MAX, "a line's size fits a Record");

class Analyzer {
public:
    Analyzer(const TStringList& lines, std::string_view device, const ROMItems& items)
        : lines_(lines), items_(items) {
        a_.Family = FamilyOf(device);
        a_.HardwareStack = HardwareStackOf(device);
    }

    CallAnalysis Run() { return Finish(ReadCode()); }

    // The pass that needs no items; returns where the code part ends.
    std::size_t ReadCode() { return readCode(); }

    CallAnalysis Finish(std::size_t codeEnd) {
        readTable(codeEnd);
        findListedOwners();
        assignOwners();
        readEdges();
        findEntries();
        computeDepths();
        computeDominators();
        for (const CallNode& n : a_.Nodes)
            for (const CallEdge& e : n.Out)
                if (e.Kind != CallEdgeKind::Address) {
                    // addEdge keeps one edge per target, so each caller comes once.
                    a_.Nodes[e.Target].Callers.push_back(
                        static_cast<std::uint32_t>(&n - a_.Nodes.data()));
                }
        return std::move(a_);
    }

private:
    DeviceFamily family() const { return a_.Family; }
    // The names the two name indexes give their values by.
    auto nodeName() const {
        return [this](std::uint32_t n) -> std::string_view { return a_.Nodes[n].Name; };
    }
    auto placeName() const {
        return [this](std::uint32_t k) { return places_[k].name; };
    }

    std::size_t findCodeEnd() const {
        const std::string_view text = lines_.Text();
        const std::size_t count = static_cast<std::size_t>(lines_.Count());
        for (std::size_t at = text.find(SymbolListMark); at != std::string_view::npos;
             at = text.find(SymbolListMark, at + 1)) {
            // The line that holds it, by its start.
            std::size_t lo = 0, hi = count;
            while (lo + 1 < hi) {
                const std::size_t mid = (lo + hi) / 2;
                (lines_.LineStart(mid) <= at ? lo : hi) = mid;
            }
            if (lo < count && TrimmedView(lines_[lo]) == SymbolListMark)
                return lo;
        }
        // Without the mark the code part ends at the first location section.
        for (std::size_t i = 0; i < count; ++i)
            if (lines_[i].find(SectionMark) != std::string_view::npos &&
                TrimmedView(lines_[i]).starts_with(SectionMark))
                return i;
        return count;
    }

    // The routines of the location table, in its order (item k is line k).
    void readTable(std::size_t from) {
        const std::size_t count = static_cast<std::size_t>(lines_.Count());
        std::size_t header = count;
        for (std::size_t i = from; i < count; ++i)
            if (TrimmedView(lines_[i]) == RoutinesHeader) {
                header = i;
                break;
            }
        std::size_t end = std::min(header + 3, count);
        while (end < count && lines_[end].find(SectionMark) == std::string_view::npos)
            ++end;
        // Room for the regions too, which are few: the nodes are not moved.
        a_.Nodes.reserve(end - std::min(end, header + 3) + ReservedRegions);
        byName_.Reserve(a_.Nodes.capacity());
        std::size_t k = 0;
        for (std::size_t i = header + 3; i < end; ++i) {
            const std::string_view line = lines_[i];
            const std::size_t p1 = line.find('['), p2 = line.find(']');
            if (p1 == std::string_view::npos || p2 == std::string_view::npos)
                continue;
            CallNode& node = a_.Nodes.emplace_back();
            node.Listed = true;
            // The name's view into the listing indexes it; the node keeps a copy.
            const std::string_view name = TrimmedView(line.substr(p2 + 1, ShortStringLength));
            node.Name = std::string(name);
            if (k < items_.size() && items_[k].ConstantName.empty()) {
                node.Item = k;
                node.Size = items_[k].ListedSize;
            } else if (const auto size = anyNumber(TrimmedView(line.substr(p1 + 1, p2 - p1 - 1)))) {
                node.Size = *size;
            }
            ++k;
            const std::string_view address = TrimmedView(line.substr(0, p1));
            if (const std::size_t hex = address.find("0x"); hex != std::string_view::npos)
                node.Address = hexNumber(address.substr(hex + 2)).value_or(0);
            else
                node.Address = anyNumber(address).value_or(0);
            byName_.Add(name, static_cast<std::uint32_t>(a_.Nodes.size() - 1), nodeName());
        }
        listed_ = a_.Nodes.size();
        // Starts in address order, for the owner of an address; sorted with
        // their addresses at hand (the order is that of sorting the nodes by
        // address: the same comparisons).
        std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;
        for (std::uint32_t n = 0; n < listed_; ++n)
            if (a_.Nodes[n].Size > 0)
                starts.emplace_back(a_.Nodes[n].Address, n);
        std::sort(starts.begin(), starts.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& start : starts)
            ranges_.push_back(start.second);
        std::uint64_t furthest = 0;
        for (std::uint32_t n : ranges_) {
            starts_.push_back(a_.Nodes[n].Address);
            ends_.push_back(endOf(n));
            reach_.push_back(furthest = std::max(furthest, endOf(n)));
        }
    }

    std::uint64_t endOf(std::uint32_t n) const {
        return a_.Nodes[n].Address + a_.Nodes[n].Size * addressesPerUnit(family());
    }

    // The listed routine whose range holds address: the latest start at or
    // below it whose range reaches it (ranges may overlap; reach_ is the
    // furthest end up to each start, so the walk back stops at once where
    // no earlier range can reach).
    std::optional<std::uint32_t> listedAt(std::uint64_t address) const {
        std::size_t hint = 0;
        return listedAt(address, hint);
    }

    // The same, where hint is the first start above the address asked last:
    // the code part's addresses mostly climb, so the next answer is nearly
    // always there or one further.
    std::optional<std::uint32_t> listedAt(std::uint64_t address, std::size_t& hint) const {
        const std::size_t count = starts_.size();
        auto above = [&](std::size_t k) {
            return (k == 0 || starts_[k - 1] <= address) && (k == count || starts_[k] > address);
        };
        if (!(hint <= count && above(hint)) && !(hint < count && above(++hint)))
            hint = static_cast<std::size_t>(
                std::upper_bound(starts_.begin(), starts_.end(), address) - starts_.begin());
        for (std::size_t k = hint; k-- > 0;) {
            if (reach_[k] <= address)
                break;
            if (address < ends_[k])
                return ranges_[k];
        }
        return std::nullopt;
    }

    // What one reading of a stretch of the listing finds; each line stands
    // alone there, so two stretches can be read at once. A stretch ends
    // where the code part does, at the symbol lists' mark.
    struct Part {
        std::size_t first = 0, last = 0; // lines
        Record* records = nullptr;       // room for one per line
        std::size_t count = 0;
        std::vector<std::uint32_t> edges; // the records read again for edges
        std::vector<std::uint64_t> callTargets;
        std::size_t references = 0, labels = 0;
        std::size_t mark = SIZE_MAX;    // the line of SymbolListMark
        std::size_t section = SIZE_MAX; // the first line a section mark starts
        std::size_t faultLine = 0;
        const char* fault = nullptr; // the first malformed line's fault
    };

    // The code part, read once: each line that matters as a Record. Its end
    // (findCodeEnd) is found on the way.
    std::size_t readCode() {
        const std::size_t count = static_cast<std::size_t>(lines_.Count());
        records_.resize(count); // as room: each part fills its own stretch
        Part parts[2];
        const std::size_t half = ZELMORA_HAS_THREADS && count >= ReadInTwoLines ? count / 2 : count;
        parts[0].last = parts[1].first = half;
        parts[1].last = count;
        parts[0].records = records_.data();
        parts[1].records = records_.data() + half;
#if ZELMORA_HAS_THREADS
        if (half < count) {
            std::atomic<bool> ended{false}; // the first part found the end
            std::thread worker([&] { readPart(parts[1], &ended); });
            readPart(parts[0], nullptr);
            ended = parts[0].mark != SIZE_MAX;
            worker.join();
        } else
#endif
            readPart(parts[0], nullptr);
        std::size_t codeEnd = count;
        if (!parts[0].fault && parts[0].mark != SIZE_MAX) {
            codeEnd = parts[0].mark;
            parts[1] = {};
        } else if (!parts[0].fault && !parts[1].fault && parts[1].mark != SIZE_MAX) {
            codeEnd = parts[1].mark;
        } else if (parts[0].fault || parts[1].fault || parts[0].section != SIZE_MAX ||
                   parts[1].section != SIZE_MAX) {
            // No mark before a fault, or the code part ends at a section:
            // once more up to where it ends.
            codeEnd = findCodeEnd();
            parts[0] = {};
            parts[1] = {};
            parts[0].last = codeEnd;
            parts[0].records = records_.data();
            readPart(parts[0], nullptr);
        }
        for (const Part& part : parts)
            if (part.fault)
                badLine(part.faultLine, lines_[part.faultLine], part.fault);
        // The second part's records follow the first's, where they are.
        firstCount_ = parts[0].count;
        gap_ = parts[1].count
                   ? static_cast<std::size_t>(parts[1].records - records_.data()) - parts[0].count
                   : 0;
        recordCount_ = parts[0].count + parts[1].count;
        edges_ = std::move(parts[0].edges);
        for (std::uint32_t k : parts[1].edges)
            edges_.push_back(static_cast<std::uint32_t>(parts[0].count + k));
        callTargets_ = std::move(parts[0].callTargets);
        callTargets_.insert(callTargets_.end(), parts[1].callTargets.begin(),
                            parts[1].callTargets.end());
        references_ = parts[0].references + parts[1].references;
        labels_.Reserve(parts[0].labels + parts[1].labels);
        places_.reserve(parts[0].labels + parts[1].labels);
        return codeEnd;
    }

    // Reads the part's lines up to the mark, a fault, or until ended is set.
    void readPart(Part& part, const std::atomic<bool>* ended) const {
        constexpr std::size_t lookEvery = 4096; // lines between two looks at ended
        const std::string_view text = lines_.Text();
        const char* const limit = text.data() + text.size();
        for (std::size_t i = part.first; i < part.last; ++i) {
            if (ended && i % lookEvery == 0 && *ended)
                return;
            const std::size_t start = lines_.LineStart(i);
            const std::string_view line(text.data() + start, lines_.LineEnd(i) - start);
            if (line.empty())
                continue;
            Record& r = part.records[part.count];
            r = {0,    static_cast<std::uint32_t>(i), UINT32_MAX, 0, LineKind::Code, Op::None, 0,
                 false};
            if (line.size() >= 2 && line[0] == '0' && line[1] == 'x') {
                const CodeLine c = parseCodeLine(family(), line, false, limit);
                if (c.fault) {
                    part.fault = c.fault;
                    part.faultLine = i;
                    return;
                }
                r.address = c.address;
                r.size = static_cast<std::uint8_t>(c.size);
                r.at = static_cast<std::uint32_t>(c.rest);
                const std::string_view rest(line.data() + c.rest, line.size() - c.rest);
                if (c.data) {
                    r.kind = LineKind::Data;
                    r.edges = true;
                } else {
                    const Jump j = jumpOf(family(), rest, limit);
                    r.op = j.op;
                    if (j.op == Op::Call)
                        if (const auto n = decimalNumber(j.callTarget))
                            part.callTargets.push_back(numericTarget(family(), *n));
                    r.edges = j.op != Op::None || namesSomething(rest, limit);
                }
            } else if (line[0] == ';') {
                std::string_view file;
                std::uint32_t number = 0;
                std::size_t textAt = 0;
                if (line.starts_with("; end of ")) {
                    r.kind = LineKind::End;
                } else if (readReference(line, file, number, textAt)) {
                    r.kind = LineKind::Reference;
                    r.address = number; // kept, not read again
                    r.at = static_cast<std::uint32_t>(file.size());
                    ++part.references;
                } else {
                    continue;
                }
            } else {
                // Neither code nor a comment: the end of the code part, or a label.
                const std::string_view trimmed = TrimmedView(line);
                if (trimmed == SymbolListMark) {
                    part.mark = i;
                    return;
                }
                if (part.section == SIZE_MAX && trimmed.starts_with(SectionMark))
                    part.section = i;
                if (!isCodeLabel(line, trimmed))
                    continue;
                r.kind = LineKind::Label;
                ++part.labels;
            }
            if (r.edges)
                part.edges.push_back(static_cast<std::uint32_t>(part.count));
            ++part.count;
        }
    }

    // Record k in listing order, of either part.
    const Record& record(std::size_t k) const {
        return records_[k < firstCount_ ? k : k + gap_];
    }
    Record& record(std::size_t k) {
        return records_[k < firstCount_ ? k : k + gap_];
    }
    std::string_view restOf(const Record& r) const {
        return lines_[r.line].substr(r.at);
    }
    // A data line's word, read again where it matters.
    std::uint64_t valueOf(const Record& r) const {
        return parseCodeLine(family(), lines_[r.line]).value;
    }
    static std::string_view labelName(std::string_view line) {
        const std::string_view t = TrimmedView(line);
        return t.substr(0, t.size() - 1);
    }

    static bool isLocalLabel(std::string_view name) {
        return name.size() >= 2 && name[0] == 'L' && name[1] == '_';
    }

    // Runs part(first, last) over [0, count), in two halves at once from
    // worth on.
    template <typename Part>
    static void inTwo(std::size_t count, [[maybe_unused]] std::size_t worth, Part&& part) {
#if ZELMORA_HAS_THREADS
        if (count >= worth && count >= 2) {
            std::thread worker([&] { part(count / 2, count); });
            part(0, count / 2);
            worker.join();
            return;
        }
#endif
        part(0, count);
    }

    // The listed routine whose range holds each code and data line, as its
    // owner for now: it depends on the line alone, so the halves of a large
    // listing are looked up at once.
    void findListedOwners() {
        inTwo(recordCount_, ReadInTwoLines / 2, [&](std::size_t first, std::size_t last) {
            std::size_t hint = 0;
            for (std::size_t k = first; k < last; ++k) {
                Record& r = record(k);
                if (r.kind == LineKind::Code || r.kind == LineKind::Data)
                    r.owner = listedAt(r.address, hint).value_or(UINT32_MAX);
            }
        });
    }

    // A reference to a source line, until the same line's are merged.
    struct Source {
        std::uint64_t key; // file and line
        std::uint32_t listingLine;
        std::uint64_t size;
    };
    // A listed routine's sums from one part of the listing.
    struct NodeSums {
        std::uint64_t rangeSize = 0;
        std::size_t firstLine = SIZE_MAX, lastLine = 0;
    };
    // What following the labels over a stretch of records finds. A stretch
    // starts after a routine's end, where the pass holds nothing over, so two
    // stretches can be followed at once; their regions are numbered from
    // listed_ on in each, and each file by its first reference in each.
    struct OwnerPart {
        std::size_t first = 0, last = 0; // records
        std::uint64_t listedLines = 0;
        std::uint64_t noLine[NoLineKinds] = {};
        std::vector<NodeSums> sums; // per listed routine
        std::vector<CallNode> regions;
        LargeVector<Source> found; // each reference, in listing order
        std::vector<std::string_view> files;
        std::unordered_map<std::string_view, std::size_t> fileIds;
        std::vector<std::size_t> pendingLabels; // labels waiting for their first code line
        std::vector<std::size_t> labelRecords;
    };

    // Follows the labels over a stretch (see OwnerPart).
    void ownersOf(OwnerPart& part) {
        std::optional<std::uint32_t> block; // the listed routine whose label block this is
        std::string_view blockLabel;        // a block's label the table does not list
        std::optional<std::uint32_t> region;
        constexpr std::size_t none = SIZE_MAX;
        std::size_t reference = none; // into part.found
        auto fileLine = [](std::uint64_t file, std::uint32_t line) { return file << 32 | line; };
        std::size_t lastFile = 0;
        int splitAfter = 0; // lines until the region ends
        const std::string_view listing = lines_.Text();
        auto newRegion = [&](const Record& first, std::string_view label) {
            CallNode& node = part.regions.emplace_back();
            node.Name = label.empty() ? "(code at " + HexAddressText(first.address) + ")"
                                      : std::string(label);
            node.Address = first.address;
            return static_cast<std::uint32_t>(listed_ + part.regions.size() - 1);
        };
        for (std::size_t index = part.first; index < part.last; ++index) {
            Record& r = record(index);
            switch (r.kind) {
            case LineKind::Label: {
                const std::string_view name = labelName(lines_[r.line]);
                if (!isLocalLabel(name)) {
                    const std::uint32_t found = byName_.Find(name, nodeName());
                    if (found != NameIndex::None && found < listed_) {
                        block = found;
                        blockLabel = {};
                        reference = none;
                    } else if (!block) {
                        blockLabel = name;
                    }
                    region.reset();
                }
                part.pendingLabels.push_back(index);
                part.labelRecords.push_back(index);
                break;
            }
            case LineKind::End:
                block.reset();
                blockLabel = {};
                region.reset();
                reference = none;
                break;
            case LineKind::Reference: {
                const std::string_view file(listing.data() + lines_.LineStart(r.line) + 1, r.at);
                if (part.files.empty() || file != part.files[lastFile]) {
                    auto [f, newFile] = part.fileIds.try_emplace(file, part.files.size());
                    if (newFile)
                        part.files.push_back(file);
                    lastFile = f->second;
                }
                // Each reference apart; the same line's are merged later.
                reference = part.found.size();
                part.found.push_back(
                    {fileLine(lastFile, static_cast<std::uint32_t>(r.address)), r.line, 0});
                break;
            }
            case LineKind::Code:
            case LineKind::Data: {
                part.listedLines += r.size;
                std::optional<std::uint32_t> owner; // as findListedOwners left it
                if (r.owner != UINT32_MAX)
                    owner = r.owner;
                if (owner)
                    part.sums[*owner].rangeSize += r.size;
                if (!owner && block)
                    owner = block;
                const bool data = r.kind == LineKind::Data;
                if (!owner && !data) {
                    if (region &&
                        std::binary_search(callTargets_.begin(), callTargets_.end(), r.address))
                        region.reset();
                    if (!region) {
                        region = newRegion(r, blockLabel);
                        splitAfter = 0;
                    }
                    blockLabel = {};
                    owner = region;
                    part.noLine[static_cast<std::size_t>(NoLineKind::OutsideTable)] += r.size;
                    part.regions[*region - listed_].Size += r.size;
                } else if (!owner) {
                    region.reset();
                    part.noLine[static_cast<std::size_t>(NoLineKind::Constant)] += r.size;
                } else if (data) {
                    part.noLine[static_cast<std::size_t>(NoLineKind::DataInRoutine)] += r.size;
                } else if (reference != none && block == owner) {
                    part.found[reference].size += r.size;
                } else {
                    part.noLine[static_cast<std::size_t>(NoLineKind::BeforeFirstReference)] +=
                        r.size;
                }
                if (owner) {
                    r.owner = *owner;
                    std::size_t& firstLine = *owner < listed_
                                                 ? part.sums[*owner].firstLine
                                                 : part.regions[*owner - listed_].FirstLine;
                    std::size_t& lastLine = *owner < listed_
                                                ? part.sums[*owner].lastLine
                                                : part.regions[*owner - listed_].LastLine;
                    firstLine = std::min<std::size_t>(firstLine, r.line);
                    lastLine = std::max<std::size_t>(lastLine, r.line);
                }
                for (std::size_t l : part.pendingLabels) {
                    record(l).address = r.address;
                    record(l).owner = r.owner;
                }
                part.pendingLabels.clear();
                // A region ends with an unconditional jump or a return: each
                // reset or vector stub stands alone.
                if (splitAfter && owner == region && --splitAfter == 0)
                    region.reset();
                if (region && owner == region && (r.op == Op::Jump || r.op == Op::Return))
                    splitAfter = family() == DeviceFamily::Pic32 ? 2 : 1; // after its delay slot
                if (splitAfter && owner == region && --splitAfter == 0)
                    region.reset();
                break;
            }
            }
        }
    }

    // Owners, regions, labels and the ROM per source line: one pass over the
    // records, in two stretches at once on a large listing.
    void assignOwners() {
        std::sort(callTargets_.begin(), callTargets_.end());
        OwnerPart parts[2];
        // The second stretch starts after the first routine's end past the middle.
        std::size_t split = recordCount_;
        if (ZELMORA_HAS_THREADS && recordCount_ >= ReadInTwoLines / 2)
            for (std::size_t k = recordCount_ / 2; k < recordCount_; ++k)
                if (record(k).kind == LineKind::End) {
                    split = k + 1;
                    break;
                }
        parts[0].last = parts[1].first = split;
        parts[1].last = recordCount_;
        for (OwnerPart& part : parts) {
            part.sums.resize(listed_);
            part.found.reserve(references_ * (part.last - part.first) /
                                   std::max<std::size_t>(recordCount_, 1) +
                               1);
        }
#if ZELMORA_HAS_THREADS
        if (parts[1].first < parts[1].last) {
            std::thread worker([&] { ownersOf(parts[1]); });
            ownersOf(parts[0]);
            worker.join();
        } else
#endif
        {
            ownersOf(parts[0]);
            ownersOf(parts[1]);
        }
        // The two stretches as one: sums added, the second's regions after
        // the first's, its files by the first's numbers.
        for (OwnerPart& part : parts) {
            a_.ListedLines += part.listedLines;
            for (std::size_t k = 0; k < NoLineKinds; ++k)
                a_.NoLine[k] += part.noLine[k];
            for (std::size_t n = 0; n < listed_; ++n) {
                CallNode& node = a_.Nodes[n];
                node.RangeSize += part.sums[n].rangeSize;
                node.FirstLine = std::min(node.FirstLine, part.sums[n].firstLine);
                node.LastLine = std::max(node.LastLine, part.sums[n].lastLine);
            }
            for (CallNode& region : part.regions)
                a_.Nodes.push_back(std::move(region));
        }
        if (const std::size_t before = parts[0].regions.size(); before && !parts[1].regions.empty())
            for (std::size_t k = parts[1].first; k < parts[1].last; ++k) {
                Record& r = record(k);
                if (r.owner != UINT32_MAX && r.owner >= listed_)
                    r.owner += static_cast<std::uint32_t>(before);
            }
        for (std::size_t k = parts[1].first; k < parts[1].last && !parts[0].pendingLabels.empty();
             ++k)
            if (const Record& r = record(k); r.kind == LineKind::Code || r.kind == LineKind::Data) {
                for (std::size_t l : parts[0].pendingLabels) {
                    record(l).address = r.address;
                    record(l).owner = r.owner;
                }
                break;
            }
        std::vector<std::string_view>& files = parts[0].files;
        std::vector<std::uint64_t> fileOf(parts[1].files.size());
        for (std::size_t f = 0; f < parts[1].files.size(); ++f) {
            auto [at, added] = parts[0].fileIds.try_emplace(parts[1].files[f], files.size());
            if (added)
                files.push_back(parts[1].files[f]);
            fileOf[f] = at->second;
        }
        LargeVector<Source>& found = parts[0].found;
        found.reserve(found.size() + parts[1].found.size());
        for (const Source& x : parts[1].found)
            found.push_back(
                {fileOf[x.key >> 32] << 32 | (x.key & UINT32_MAX), x.listingLine, x.size});
        std::vector<std::size_t>& labelRecords = parts[0].labelRecords;
        labelRecords.insert(labelRecords.end(), parts[1].labelRecords.begin(),
                            parts[1].labelRecords.end());
        // Each label's places, a name's side by side in listing order: the
        // index gives a name's first place, which holds where they lie.
        // The places and their names' hashes first, then the index, each
        // slot asked for a few names ahead: both passes would wait for
        // memory at every label otherwise.
        std::vector<std::uint32_t> hashes;
        hashes.reserve(labelRecords.size());
        for (const std::size_t index : labelRecords) {
            const Record& r = record(index);
            if (r.owner == UINT32_MAX)
                continue;
            const std::string_view name = labelName(lines_[r.line]);
            places_.push_back({r.owner, r.address, name, 0, 0});
            hashes.push_back(NameIndex::HashOf(name));
        }
        constexpr std::size_t ahead = 8;
        std::vector<std::uint32_t> firstOf(places_.size()); // per place: its name's first place
        for (std::size_t k = 0; k < places_.size(); ++k) {
            if (k + ahead < hashes.size())
                labels_.Prefetch(hashes[k + ahead]);
            firstOf[k] =
                labels_.Add(places_[k].name, hashes[k], static_cast<std::uint32_t>(k), placeName());
            ++places_[firstOf[k]].end; // its count for now
        }
        std::uint32_t at = 0;
        for (LabelPlace& p : places_)
            if (p.end > 0) {
                p.begin = at;
                at += p.end;
                p.end = p.begin;
            }
        grouped_.resize(places_.size());
        for (std::uint32_t k = 0; k < places_.size(); ++k)
            grouped_[places_[firstOf[k]].end++] = {places_[k].node, places_[k].address};
        // Biggest first, then by file name and line; the texts only for the
        // lines that take code.
        std::vector<std::uint32_t> fileRank(files.size());
        {
            std::vector<std::uint32_t> order(files.size());
            for (std::uint32_t k = 0; k < order.size(); ++k)
                order[k] = k;
            std::sort(order.begin(), order.end(),
                      [&](std::uint32_t x, std::uint32_t y) { return files[x] < files[y]; });
            for (std::uint32_t k = 0; k < order.size(); ++k)
                fileRank[order[k]] = k;
        }
        // One entry per source line that takes code, with the text of its
        // first reference: the references under code merged by file and line
        // (most references have none), then the first of each line's, as
        // found is in listing order.
        std::vector<Source> sized;
        for (const Source& x : found)
            if (x.size > 0)
                sized.push_back(x);
        std::sort(sized.begin(), sized.end(),
                  [](const Source& x, const Source& y) { return x.key < y.key; });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < sized.size(); ++k) {
            if (kept > 0 && sized[kept - 1].key == sized[k].key)
                sized[kept - 1].size += sized[k].size;
            else
                sized[kept++] = sized[k];
        }
        sized.resize(kept);
        std::vector<bool> first(sized.size(), false);
        for (const Source& x : found) {
            const auto at =
                std::lower_bound(sized.begin(), sized.end(), x.key,
                                 [](const Source& s, std::uint64_t key) { return s.key < key; });
            if (at != sized.end() && at->key == x.key && !first[at - sized.begin()]) {
                first[at - sized.begin()] = true;
                at->listingLine = x.listingLine;
            }
        }
        auto rankLine = [&](const Source& x) {
            return std::uint64_t{fileRank[x.key >> 32]} << 32 | (x.key & UINT32_MAX);
        };
        std::sort(sized.begin(), sized.end(), [&](const Source& x, const Source& y) {
            if (x.size != y.size)
                return x.size > y.size;
            return rankLine(x) < rankLine(y);
        });
        a_.Lines.reserve(sized.size());
        for (const Source& x : sized) {
            std::string_view file, text;
            std::uint32_t number = 0;
            parseReference(lines_[x.listingLine], file, number, text);
            a_.Lines.push_back({std::string(file), number, std::string(text), x.size});
        }
        // Regions in address order, for a numeric target inside one.
        for (std::uint32_t n = static_cast<std::uint32_t>(listed_); n < a_.Nodes.size(); ++n)
            regions_.push_back(n);
        std::sort(regions_.begin(), regions_.end(), [&](std::uint32_t x, std::uint32_t y) {
            return a_.Nodes[x].Address < a_.Nodes[y].Address;
        });
        // No node is added from here on: the names stay where they are.
        for (std::uint32_t n : regions_)
            byName_.Add(a_.Nodes[n].Name, n, nodeName());
    }

    struct Place {
        std::uint32_t node;
        std::uint64_t address;
    };

    std::optional<Place> nodeAt(std::uint64_t address) const {
        if (auto n = listedAt(address))
            return Place{*n, address};
        auto it = std::upper_bound(
            regions_.begin(), regions_.end(), address,
            [&](std::uint64_t a, std::uint32_t n) { return a < a_.Nodes[n].Address; });
        if (it == regions_.begin())
            return std::nullopt;
        --it;
        const CallNode& n = a_.Nodes[*it];
        if (address < n.Address + n.Size * addressesPerUnit(family()))
            return Place{*it, address};
        return std::nullopt;
    }

    // A symbol among the labels of the same routine first, then any label,
    // then the routines the table lists without code.
    std::optional<Place> symbol(std::string_view name, std::uint32_t from) const {
        if (const std::uint32_t head = labels_.Find(name, placeName()); head != NameIndex::None) {
            const LabelPlace& first = places_[head];
            for (std::uint32_t k = first.begin; k < first.end; ++k)
                if (grouped_[k].node == from)
                    return grouped_[k];
            return grouped_[first.begin];
        }
        if (const std::uint32_t n = byName_.Find(name, nodeName()); n != NameIndex::None)
            return Place{n, a_.Nodes[n].Address};
        return std::nullopt;
    }

    // The place a call or jump goes to; nullopt for a register no load names
    // (set indirect) or a target outside every node.
    std::optional<Place> resolve(std::size_t index, std::string_view target, bool& indirect) const {
        const Record& r = record(index);
        indirect = false;
        if (target.starts_with('$')) {
            std::int64_t offset = 0;
            if (target.size() > 2) {
                const auto n = decimalNumber(target.substr(2));
                if (!n)
                    return std::nullopt;
                offset = target[1] == '-' ? -static_cast<std::int64_t>(*n)
                                          : static_cast<std::int64_t>(*n);
            }
            return nodeAt(r.address + static_cast<std::uint64_t>(offset));
        }
        if (family() == DeviceFamily::Arm && target.starts_with('#')) {
            const bool minus = target.size() > 1 && target[1] == '-';
            const auto n = decimalNumber(target.substr(minus ? 2 : 1));
            if (!n)
                return std::nullopt;
            const std::int64_t offset =
                minus ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
            return nodeAt(r.address + 4 + static_cast<std::uint64_t>(offset));
        }
        if (const auto n = decimalNumber(target))
            return nodeAt(numericTarget(family(), *n));
        if (isRegisterName(family(), target)) {
            if (auto loaded = registerLoad(index, target))
                return loaded;
            indirect = true;
            return std::nullopt;
        }
        return symbol(symbolOf(target), r.owner);
    }

    // A constant loaded into the register just before: AVR LDI R30/R31 for
    // Z, PIC32 LUI/ORI.
    std::optional<Place> registerLoad(std::size_t index, std::string_view reg) const {
        if (!(family() == DeviceFamily::Avr && reg == "Z") && family() != DeviceFamily::Pic32)
            return std::nullopt; // no load the other families name
        const std::uint32_t owner = record(index).owner;
        std::optional<std::uint64_t> low, high;
        std::string_view name;
        std::size_t seen = 0;
        for (std::size_t k = index; k-- > 0 && seen < RegisterLoadWindow;) {
            const Record& p = record(k);
            if (p.kind == LineKind::Label || p.kind == LineKind::Reference)
                continue;
            if (p.kind != LineKind::Code || p.owner != owner)
                break;
            ++seen;
            const Instruction in = decode(family(), restOf(p));
            const Operands& o = in.operands;
            if (family() == DeviceFamily::Avr && reg == "Z") {
                const bool lo = o.first() == "R30", hi = o.first() == "R31";
                if (!lo && !hi)
                    continue;
                if (in.isOneOf({"PUSH", "CP", "CPC", "CPI", "TST", "SBRC", "SBRS"}))
                    continue; // reads it
                if (!in.is("LDI") || o.count != 2)
                    break; // Z changed otherwise: not a constant

                const std::string_view v = o.item(1);
                if (const auto n = anyNumber(v))
                    (lo ? low : high) = *n;
                else if (lo || name.empty())
                    name = symbolOf(v);
            } else if (family() == DeviceFamily::Pic32 && o.first() == reg) {
                if (!in.is("ORI") && !in.is("LUI"))
                    break; // loaded from memory or computed: indirect
                const std::string_view v = o.last();
                if (const auto n = anyNumber(v.starts_with('#') ? v.substr(1) : v))
                    (in.is("ORI") ? low : high) = *n;
                else if (name.empty() || in.is("ORI"))
                    name = symbolOf(v);
                if (in.is("LUI"))
                    break; // the load starts here
            }
        }
        if (!name.empty())
            return symbol(name, owner);
        if (family() == DeviceFamily::Avr && low && high)
            return nodeAt((*high * 256 + *low) * 2);
        if (family() == DeviceFamily::Pic32 && low && high)
            return nodeAt((*high << 16) | *low);
        return std::nullopt;
    }

    void addEdge(std::uint32_t from, std::uint32_t to, CallEdgeKind kind) {
        auto& out = a_.Nodes[from].Out;
        for (CallEdge& e : out)
            if (e.Target == to) {
                if (kind < e.Kind) // a call outranks a jump, a jump a taken address
                    e.Kind = kind;
                return;
            }
        out.push_back({to, kind});
    }

    static bool isTos(std::string_view t) {
        t = symbolOf(t);
        return t == "TOSL" || t == "TOSH" || t == "TOSU";
    }

    // What a line adds to the graph, found apart from the graph: the lines
    // of a large listing are read in two halves at once, and what they add
    // is added in listing order after.
    struct Effect {
        enum What : std::uint8_t { Edge, Taken, Indirect, LocalCall, TaskSwitch } what;
        CallEdgeKind kind = CallEdgeKind::Call;
        std::uint32_t from = 0; // a node; the record of an indirect call
        std::uint32_t to = 0;   // a node
    };

    // The lines the first reading marked: data, and code that jumps or names
    // something; the rest can add no edge.
    void readEdges() {
        std::vector<Effect> effects[2];
        inTwo(edges_.size(), EdgesInTwoLines, [&](std::size_t first, std::size_t last) {
            effectsOf(first, last, effects[first == 0 ? 0 : 1]);
        });
        std::size_t indirect = 0;
        for (const auto& part : effects)
            for (const Effect& e : part)
                indirect += e.what == Effect::Indirect;
        a_.Indirect.reserve(indirect);
        for (const auto& part : effects)
            for (const Effect& e : part)
                switch (e.what) {
                case Effect::Edge:
                    addEdge(e.from, e.to, e.kind);
                    break;
                case Effect::Taken:
                    rootTaken_.push_back(e.to);
                    break;
                case Effect::Indirect: {
                    const Record& r = record(e.from);
                    ++a_.Nodes[r.owner].IndirectSites;
                    a_.Indirect.push_back({r.owner, r.address, r.line});
                    break;
                }
                case Effect::LocalCall:
                    a_.Nodes[e.from].LocalCall = true;
                    break;
                case Effect::TaskSwitch:
                    a_.Nodes[e.from].TaskSwitch = true;
                    break;
                }
    }

    void effectsOf(std::size_t first, std::size_t last, std::vector<Effect>& out) const {
        out.reserve(last - first);
        for (std::size_t k = first; k < last; ++k) {
            const std::uint32_t i = edges_[k];
            const Record& r = record(i);
            if (r.kind == LineKind::Data) {
                takenIn(restOf(r), r.owner == UINT32_MAX ? std::nullopt : std::optional(r.owner),
                        out);
                continue;
            }
            if (r.owner == UINT32_MAX)
                continue;
            const Instruction in = decode(family(), restOf(r));
            const Operands& o = in.operands;
            if ((family() == DeviceFamily::MidRange8 || family() == DeviceFamily::Pic18) &&
                ((in.isOneOf({"MOVWF", "CLRF", "SETF"}) && isTos(o.first())) ||
                 (in.is("MOVFF") && o.count >= 2 && isTos(o.item(1)))))
                out.push_back({Effect::TaskSwitch, {}, r.owner, 0});
            if (family() == DeviceFamily::MidRange8 && in.is("MOVWF") &&
                symbolOf(o.first()) == "PCL") {
                out.push_back({Effect::Indirect, {}, i, 0});
                continue;
            }
            if (goesSomewhere(in.op)) {
                bool indirect = false;
                const auto place = resolve(i, in.target, indirect);
                if (indirect)
                    out.push_back({Effect::Indirect, {}, i, 0});
                if (!place)
                    continue;
                const bool call = in.op == Op::Call;
                if (place->node == r.owner) {
                    if (call && place->address != a_.Nodes[r.owner].Address)
                        out.push_back(
                            {Effect::LocalCall, {}, r.owner, 0}); // a subroutine inside itself
                    else if (call)
                        out.push_back({Effect::Edge, CallEdgeKind::Call, r.owner, r.owner});
                    continue;
                }
                out.push_back({Effect::Edge, call ? CallEdgeKind::Call : CallEdgeKind::Jump,
                               r.owner, place->node});
                continue;
            }
            // A routine's name as a value keeps the routine.
            for (std::size_t t = 0; t < o.count; ++t)
                taken(o.item(t), r.owner, out);
        }
    }

    void taken(std::string_view token, std::optional<std::uint32_t> from,
               std::vector<Effect>& out) const {
        if (token.empty() || isDigit(token.front()) || isRegisterName(family(), token))
            return;
        const std::string_view name = symbolOf(token);
        if (name.empty() || isDigit(name.front()) || isLocalLabel(name) || name.front() == '[' ||
            name.front() == '-')
            return;
        const std::uint32_t found = byName_.Find(name, nodeName());
        if (found == NameIndex::None || (from && found == *from))
            return;
        if (from)
            out.push_back({Effect::Edge, CallEdgeKind::Address, *from, found});
        else
            out.push_back({Effect::Taken, {}, 0, found});
    }

    void takenIn(std::string_view rest, std::optional<std::uint32_t> from,
                 std::vector<Effect>& out) const {
        while (!rest.empty() && (rest.front() == ';' || isBlank(rest.front())))
            rest.remove_prefix(1);
        const Operands o = splitOperands(rest);
        for (std::size_t k = 0; k < o.count; ++k)
            taken(o.item(k), from, out);
    }

    std::optional<std::uint32_t> startingAt(std::uint64_t address) const {
        const auto place = nodeAt(address);
        if (place && a_.Nodes[place->node].Address == address)
            return place->node;
        return std::nullopt;
    }

    // A stub that only jumps on stands for the routine it jumps to.
    std::uint32_t handlerOf(std::uint32_t node) const {
        for (int hops = 0; hops < 8; ++hops) {
            const CallNode& n = a_.Nodes[node];
            if (n.Listed || n.Out.size() != 1 || n.Out[0].Kind != CallEdgeKind::Jump)
                break;
            node = n.Out[0].Target;
        }
        return node;
    }

    void findEntries() {
        std::optional<std::uint32_t> reset, main;
        std::vector<std::uint32_t> interrupts;
        for (std::uint32_t n = 0; n < listed_; ++n)
            if (a_.Nodes[n].Name == "_main" || a_.Nodes[n].Name == "main") {
                main = n;
                break;
            }
        // Every data line is among the edges' lines, in listing order.
        std::vector<const Record*> data;
        for (const std::uint32_t i : edges_)
            if (record(i).kind == LineKind::Data)
                data.push_back(&record(i));
        switch (family()) {
        case DeviceFamily::MidRange8:
            if (auto p = nodeAt(0))
                reset = p->node;
            if (auto n = startingAt(4))
                interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic18:
            if (auto p = nodeAt(0))
                reset = p->node;
            for (std::uint64_t at : {0x08u, 0x18u})
                if (auto n = startingAt(at))
                    interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic16Bit:
            if (auto p = nodeAt(0))
                reset = p->node;
            for (const Record* r : data)
                if (r->address >= 0x0004 && r->address <= 0x01FF)
                    if (auto n = startingAt(valueOf(*r)))
                        interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic32:
            if (auto p = nodeAt(0xBFC00000u))
                reset = p->node;
            for (std::uint32_t n = 0; n < a_.Nodes.size(); ++n)
                if (a_.Nodes[n].Name == "____SysVT" || a_.Nodes[n].Name == "____BootVT") {
                    rootTaken_.push_back(n); // the table itself stays
                    for (const CallEdge& e : a_.Nodes[n].Out)
                        interrupts.push_back(e.Target);
                }
            break;
        case DeviceFamily::Arm: {
            // The vector table: the data words at the lowest address.
            const Record* first = nullptr;
            for (std::size_t k = 0; k < recordCount_; ++k) {
                const Record& r = record(k);
                if ((r.kind == LineKind::Code || r.kind == LineKind::Data) &&
                    (!first || r.address < first->address))
                    first = &r;
            }
            if (!first || first->kind != LineKind::Data)
                break;
            std::vector<const Record*> table;
            for (const Record* r : data)
                if (r->owner == UINT32_MAX && r->address == first->address + 4 * table.size())
                    table.push_back(r);
            for (std::size_t k = 1; k < table.size(); ++k) {
                const std::uint64_t target = valueOf(*table[k]) & ~std::uint64_t{1};
                const auto n = target ? startingAt(target) : std::nullopt;
                if (!n)
                    continue;
                if (k == 1)
                    reset = *n;
                else
                    interrupts.push_back(*n);
            }
            break;
        }
        case DeviceFamily::Avr: {
            // The vectors: one jump each from address 0 on.
            std::uint64_t at = 0;
            for (std::uint32_t n : regions_) {
                const CallNode& v = a_.Nodes[n];
                if (v.Address != at || v.Out.size() != 1 || v.Out[0].Kind != CallEdgeKind::Jump)
                    break;
                if (at == 0) {
                    reset = n;
                } else {
                    rootTaken_.push_back(n); // the vector stays with its stub
                    if (!reset || v.Out[0].Target != a_.Nodes[*reset].Out[0].Target)
                        interrupts.push_back(v.Out[0].Target);
                }
                at += v.Size * addressesPerUnit(family());
            }
            break;
        }
        }
        if (reset)
            a_.Entries.push_back({*reset, EntryKind::Reset, {}});
        if (main)
            a_.Entries.push_back({*main, EntryKind::Main, {}});
        std::vector<std::uint32_t> seen;
        for (std::uint32_t n : interrupts) {
            n = handlerOf(n);
            if (n == reset || n == main || std::find(seen.begin(), seen.end(), n) != seen.end())
                continue;
            seen.push_back(n);
        }
        std::sort(seen.begin(), seen.end(), [&](std::uint32_t x, std::uint32_t y) {
            return a_.Nodes[x].Address < a_.Nodes[y].Address;
        });
        for (std::uint32_t n : seen)
            a_.Entries.push_back({n, EntryKind::Interrupt, {}});
    }

    // Strongly connected components over call and jump edges (Tarjan, without
    // recursion); components come out callees first.
    std::vector<std::vector<std::uint32_t>> components() const {
        const std::size_t count = a_.Nodes.size();
        std::vector<std::uint32_t> index(count, UINT32_MAX), low(count, 0);
        std::vector<bool> onStack(count, false);
        std::vector<std::uint32_t> stack;
        std::vector<std::vector<std::uint32_t>> result;
        std::uint32_t next = 0;
        struct Frame {
            std::uint32_t node;
            std::size_t edge;
        };
        for (std::uint32_t start = 0; start < count; ++start) {
            if (index[start] != UINT32_MAX)
                continue;
            std::vector<Frame> frames{{start, 0}};
            index[start] = low[start] = next++;
            stack.push_back(start);
            onStack[start] = true;
            while (!frames.empty()) {
                Frame& f = frames.back();
                const auto& out = a_.Nodes[f.node].Out;
                if (f.edge < out.size()) {
                    const CallEdge& e = out[f.edge++];
                    if (e.Kind == CallEdgeKind::Address)
                        continue;
                    const std::uint32_t t = e.Target;
                    if (index[t] == UINT32_MAX) {
                        index[t] = low[t] = next++;
                        stack.push_back(t);
                        onStack[t] = true;
                        frames.push_back({t, 0});
                    } else if (onStack[t]) {
                        low[f.node] = std::min(low[f.node], index[t]);
                    }
                    continue;
                }
                const std::uint32_t v = f.node;
                frames.pop_back();
                if (!frames.empty())
                    low[frames.back().node] = std::min(low[frames.back().node], low[v]);
                if (low[v] == index[v]) {
                    auto& component = result.emplace_back();
                    std::uint32_t w;
                    do {
                        w = stack.back();
                        stack.pop_back();
                        onStack[w] = false;
                        component.push_back(w);
                    } while (w != v);
                }
            }
        }
        return result;
    }

    void computeDepths() {
        const std::size_t count = a_.Nodes.size();
        a_.Depths.assign(count, {});
        std::vector<std::uint32_t> componentOf(count);
        const auto comps = components();
        for (std::uint32_t c = 0; c < comps.size(); ++c)
            for (std::uint32_t n : comps[c])
                componentOf[n] = c;
        std::vector<std::uint32_t> next(count, UINT32_MAX); // the edge the chain follows
        for (std::uint32_t c = 0; c < comps.size(); ++c) {
            const auto& members = comps[c];
            bool cycle = false;
            for (std::uint32_t n : members)
                for (const CallEdge& e : a_.Nodes[n].Out)
                    if (e.Kind == CallEdgeKind::Call && componentOf[e.Target] == c)
                        cycle = true;
            if (cycle) {
                std::vector<std::uint32_t> names(members.rbegin(), members.rend());
                a_.Cycles.push_back(std::move(names));
            }
            // Within a component of jumps alone every member reaches every
            // other at no cost: they share one depth.
            CallDepth best;
            std::uint32_t bestFrom = UINT32_MAX, bestTo = UINT32_MAX;
            for (std::uint32_t n : members) {
                const CallNode& node = a_.Nodes[n];
                if (node.LocalCall)
                    best.Levels = std::max<std::uint32_t>(best.Levels, 1);
                best.AtLeast = best.AtLeast || node.IndirectSites > 0;
                best.Unknown = best.Unknown || node.TaskSwitch;
                for (const CallEdge& e : node.Out) {
                    if (e.Kind == CallEdgeKind::Address || componentOf[e.Target] == c)
                        continue;
                    const CallDepth& d = a_.Depths[e.Target];
                    best.AtLeast = best.AtLeast || d.AtLeast;
                    best.Unknown = best.Unknown || d.Unknown;
                    best.Unbounded = best.Unbounded || d.Unbounded;
                    const std::uint32_t levels =
                        d.Levels + (e.Kind == CallEdgeKind::Call ? 1u : 0u);
                    if (levels > best.Levels ||
                        (levels == best.Levels && bestTo == UINT32_MAX && levels > 0)) {
                        best.Levels = levels;
                        bestFrom = n;
                        bestTo = e.Target;
                    }
                }
            }
            best.Unbounded = best.Unbounded || cycle;
            for (std::uint32_t n : members) {
                a_.Depths[n].Levels = best.Levels;
                a_.Depths[n].AtLeast = best.AtLeast;
                a_.Depths[n].Unknown = best.Unknown;
                a_.Depths[n].Unbounded = best.Unbounded;
                next[n] = n == bestFrom ? bestTo : bestFrom;
            }
            if (bestFrom == UINT32_MAX)
                for (std::uint32_t n : members) {
                    // Around the cycle, so that the chain names it.
                    next[n] = UINT32_MAX;
                    for (const CallEdge& e : a_.Nodes[n].Out)
                        if (e.Kind != CallEdgeKind::Address && componentOf[e.Target] == c &&
                            e.Target != n) {
                            next[n] = e.Target;
                            break;
                        }
                }
        }
        for (std::uint32_t n = 0; n < count; ++n) {
            auto& chain = a_.Depths[n].Chain;
            for (std::uint32_t at = n; at != UINT32_MAX && chain.size() <= MaxChainShown;
                 at = next[at]) {
                if (std::find(chain.begin(), chain.end(), at) != chain.end())
                    break;
                chain.push_back(at);
            }
        }
        for (CallEntry& e : a_.Entries)
            e.Depth = a_.Depths[e.Node];
    }

    // Cooper, Harvey and Kennedy's iterative dominators over every edge kind,
    // from a root (node count) above the entries.
    void computeDominators() {
        const std::uint32_t count = static_cast<std::uint32_t>(a_.Nodes.size());
        const std::uint32_t root = count;
        std::vector<std::vector<std::uint32_t>> succ(count + 1), pred(count + 1);
        auto link = [&](std::uint32_t from, std::uint32_t to) {
            succ[from].push_back(to);
            pred[to].push_back(from);
        };
        for (const CallEntry& e : a_.Entries)
            link(root, e.Node);
        for (std::uint32_t n : rootTaken_)
            link(root, n);
        for (std::uint32_t n = 0; n < count; ++n)
            for (const CallEdge& e : a_.Nodes[n].Out)
                if (e.Target != n)
                    link(n, e.Target);
        // Reverse postorder from the root.
        std::vector<std::uint32_t> order, number(count + 1, UINT32_MAX);
        std::vector<bool> seen(count + 1, false);
        std::vector<std::pair<std::uint32_t, std::size_t>> frames{{root, 0}};
        seen[root] = true;
        while (!frames.empty()) {
            auto& [v, k] = frames.back();
            if (k < succ[v].size()) {
                const std::uint32_t t = succ[v][k++];
                if (!seen[t]) {
                    seen[t] = true;
                    frames.push_back({t, 0});
                }
                continue;
            }
            order.push_back(v);
            frames.pop_back();
        }
        std::reverse(order.begin(), order.end());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            number[order[i]] = i;
        std::vector<std::uint32_t> idom(count + 1, UINT32_MAX);
        idom[root] = root;
        auto intersect = [&](std::uint32_t x, std::uint32_t y) {
            while (x != y) {
                while (number[x] > number[y])
                    x = idom[x];
                while (number[y] > number[x])
                    y = idom[y];
            }
            return x;
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 1; i < order.size(); ++i) {
                const std::uint32_t v = order[i];
                std::uint32_t d = UINT32_MAX;
                for (std::uint32_t p : pred[v])
                    if (idom[p] != UINT32_MAX)
                        d = d == UINT32_MAX ? p : intersect(p, d);
                if (d != idom[v]) {
                    idom[v] = d;
                    changed = true;
                }
            }
        }
        a_.Dominator.assign(count, CallAnalysis::Root);
        a_.Retained.assign(count, 0);
        a_.Reachable.assign(count, false);
        std::vector<std::uint64_t> retained(count + 1, 0);
        for (std::size_t i = order.size(); i-- > 0;) {
            const std::uint32_t v = order[i];
            if (v != root)
                retained[v] += a_.Nodes[v].Size;
            if (v != root)
                retained[idom[v]] += retained[v];
        }
        for (std::uint32_t n = 0; n < count; ++n) {
            a_.Reachable[n] = seen[n];
            if (!seen[n]) {
                a_.Retained[n] = a_.Nodes[n].Size; // its own, as no root keeps it
                if (a_.Nodes[n].Listed)
                    a_.Unreachable.push_back(n);
                continue;
            }
            a_.Retained[n] = retained[n];
            a_.Dominator[n] = idom[n] == root ? CallAnalysis::Root : idom[n];
        }
        a_.RootRetained = retained[root];
    }

    const TStringList& lines_;
    const ROMItems& items_;
    CallAnalysis a_;
    std::size_t listed_ = 0;
    std::vector<std::uint32_t> ranges_, regions_;
    // Per entry of ranges_: its start and end, and the furthest end up to it.
    std::vector<std::uint64_t> starts_, ends_, reach_;
    NameIndex byName_; // listed routines, then regions
    // Each label's place; a name's first also says where in grouped_ the
    // places of its name lie, in listing order.
    struct LabelPlace {
        std::uint32_t node;
        std::uint64_t address;
        std::string_view name;
        std::uint32_t begin, end;
    };
    NameIndex labels_;
    LargeVector<LabelPlace> places_;
    LargeVector<Place> grouped_;
    LargeVector<Record> records_; // each part's from where the part starts
    std::size_t firstCount_ = 0, gap_ = 0, recordCount_ = 0;
    std::vector<std::uint32_t> edges_; // the records readEdges reads
    std::size_t references_ = 0;
    std::vector<std::uint64_t> callTargets_;
    std::vector<std::uint32_t> rootTaken_;
};

} // namespace

std::string HexAddressText(std::uint64_t address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const std::size_t width = address > 0xFFFF ? 8 : 4;
    for (; address > 0 || text.size() < width; address >>= 4)
        text.insert(text.begin(), digits[address & 15]);
    return "0x" + text;
}

std::string_view NoLineKindName(NoLineKind kind) {
    switch (kind) {
    case NoLineKind::BeforeFirstReference:
        return "before the first source line";
    case NoLineKind::DataInRoutine:
        return "data inside routines";
    case NoLineKind::OutsideTable:
        return "code outside the location table";
    case NoLineKind::Constant:
        return "constants";
    }
    return {};
}

std::string_view EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Main:
        return "main";
    case EntryKind::Interrupt:
        return "interrupt";
    case EntryKind::Reset:
        return "reset";
    }
    return {};
}

std::optional<std::uint32_t> HardwareStackOf(std::string_view device) {
    switch (FamilyOf(device)) {
    case DeviceFamily::Pic18:
        return 31;
    case DeviceFamily::MidRange8:
        break;
    default:
        return std::nullopt;
    }
    // "P16F877A", "P16LF1827", "P10F200": the part number after the letters.
    std::size_t i = 3;
    while (i < device.size() && !isDigit(device[i]))
        ++i;
    std::size_t j = i;
    while (j < device.size() && isDigit(device[j]))
        ++j;
    const std::string_view digits = device.substr(i, j - i);
    const std::string_view series = device.substr(1, 2);
    if (digits.size() == 4 && digits.front() == '1')
        return 16; // enhanced mid-range
    if (series == "10")
        return digits.starts_with("32") ? 8 : 2;
    if (digits.front() == '5' && (series == "12" || digits.size() <= 3))
        return 2; // baseline: PIC12F5xx, PIC16F5x, PIC16F5xx
    return 8;
}

std::optional<CallDepth> CallAnalysis::MainDepth() const {
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Main)
            return e.Depth;
    return std::nullopt;
}

std::optional<CallDepth> CallAnalysis::DeepestInterrupt() const {
    std::optional<CallDepth> deepest;
    auto deeper = [](const CallDepth& x, const CallDepth& y) {
        return std::tuple(x.Unbounded, x.Unknown, x.Levels) >
               std::tuple(y.Unbounded, y.Unknown, y.Levels);
    };
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Interrupt && (!deepest || deeper(e.Depth, *deepest)))
            deepest = e.Depth;
    return deepest;
}

CallDepth CallAnalysis::WorstCase() const {
    CallDepth worst = MainDepth().value_or(CallDepth{});
    if (const auto irq = DeepestInterrupt()) {
        worst.Levels += 1 + irq->Levels;
        worst.AtLeast = worst.AtLeast || irq->AtLeast;
        worst.Unbounded = worst.Unbounded || irq->Unbounded;
        worst.Unknown = worst.Unknown || irq->Unknown;
        worst.Chain.insert(worst.Chain.end(), irq->Chain.begin(), irq->Chain.end());
    }
    return worst;
}

std::optional<std::uint32_t> CallAnalysis::Find(std::string_view name) const {
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (Nodes[n].Name == name)
            return n;
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (AnsiSameText(Nodes[n].Name, name))
            return n;
    return std::nullopt;
}

std::vector<std::uint32_t> CallAnalysis::Callees(std::uint32_t node) const {
    std::vector<std::uint32_t> out;
    for (const CallEdge& e : Nodes[node].Out)
        if (e.Kind != CallEdgeKind::Address)
            out.push_back(e.Target);
    return out;
}

std::vector<std::vector<std::uint32_t>> CallAnalysis::ChainsTo(std::uint32_t node) const {
    // Breadth first back along the callers: the shortest chain from each entry.
    std::vector<std::uint32_t> via(Nodes.size(), UINT32_MAX);
    std::vector<bool> seen(Nodes.size(), false);
    std::vector<std::uint32_t> queue{node};
    seen[node] = true;
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (std::uint32_t c : Nodes[queue[k]].Callers)
            if (!seen[c]) {
                seen[c] = true;
                via[c] = queue[k];
                queue.push_back(c);
            }
    std::vector<std::vector<std::uint32_t>> chains;
    for (const CallEntry& e : Entries) {
        if (!seen[e.Node])
            continue;
        auto& chain = chains.emplace_back();
        for (std::uint32_t at = e.Node; at != UINT32_MAX; at = via[at])
            chain.push_back(at);
    }
    std::stable_sort(chains.begin(), chains.end(),
                     [](const auto& x, const auto& y) { return x.size() < y.size(); });
    return chains;
}

std::vector<RoutineLine> RoutineListing(const TStringList& lines, const CallAnalysis& calls,
                                        std::uint32_t node) {
    std::vector<RoutineLine> out;
    const CallNode& n = calls.Nodes[node];
    const std::size_t count = static_cast<std::size_t>(lines.Count());
    if (n.FirstLine >= count)
        return out;
    // From its label, with the source lines above its first code, to its end.
    std::size_t first = n.FirstLine;
    while (first > 0 && first + MaxChainShown > n.FirstLine) {
        const std::string_view above = lines[first - 1];
        if (above.starts_with("0x") || above.starts_with("; end of "))
            break;
        --first;
        if (!above.starts_with(";") && TrimmedView(above).ends_with(':') &&
            !TrimmedView(above).starts_with("L_"))
            break; // its own label
    }
    std::size_t last = n.LastLine;
    while (last + 1 < count && last < n.LastLine + 4 && !lines[last].starts_with("; end of ") &&
           !lines[last + 1].starts_with("0x"))
        ++last;
    std::size_t reference = SIZE_MAX;
    for (std::size_t i = first; i <= last; ++i) {
        const std::string_view line = lines[i];
        out.push_back({i, std::nullopt});
        std::string_view file, text;
        std::uint32_t number = 0;
        if (line.starts_with(";") && parseReference(line, file, number, text)) {
            reference = out.size() - 1;
            out.back().Size = 0;
        } else if (line.starts_with("0x") && reference != SIZE_MAX) {
            const CodeLine c = parseCodeLine(calls.Family, line);
            if (!c.fault && !c.data)
                *out[reference].Size += c.size;
        }
    }
    return out;
}

CallAnalysis AnalyzeCalls(const TStringList& lines, std::string_view deviceName,
                          const ROMItems& items) {
    return Analyzer(lines, deviceName, items).Run();
}

struct CallsBeside::State {
    State(const TStringList& lines, std::string_view deviceName, const ROMItems& items)
        : analyzer(lines, deviceName, items) {}

    void finish() {
        if (failed)
            return;
        try {
            result.emplace(analyzer.Finish(codeEnd));
        } catch (...) {
            failed = std::current_exception();
        }
    }

    enum Stage { Reading, CodeReadFirst, ItemsCompleteFirst };

    Analyzer analyzer;
    std::size_t codeEnd = 0;
    std::optional<CallAnalysis> result;
    std::exception_ptr failed;
    // Whichever of the first pass and the items comes second starts the rest.
    std::atomic<int> stage{Reading};
    bool itemsComplete = false; // the caller's own
    // Last, so that they are waited for before the rest goes.
    std::optional<os::Worker> reader;
    std::optional<os::Worker> finisher;
};

CallsBeside::CallsBeside(const TStringList& lines, std::string_view deviceName,
                         const ROMItems& items)
    : state_(std::make_unique<State>(lines, deviceName, items)) {
    State& s = *state_;
    s.reader.emplace([&s] {
        try {
            s.codeEnd = s.analyzer.ReadCode();
        } catch (...) {
            s.failed = std::current_exception();
        }
        int reading = State::Reading;
        if (!s.stage.compare_exchange_strong(reading, State::CodeReadFirst))
            s.finish(); // the items were complete before the code was read
    });
}

CallsBeside::~CallsBeside() = default;

void CallsBeside::ItemsComplete() {
    State& s = *state_;
    if (std::exchange(s.itemsComplete, true))
        return; // said before: the rest runs once
    int reading = State::Reading;
    if (!s.stage.compare_exchange_strong(reading, State::ItemsCompleteFirst))
        s.finisher.emplace([&s] { s.finish(); }); // the reader has ended
}

bool CallsBeside::WaitFor(int ms) {
    State& s = *state_;
    return s.finisher ? s.finisher->WaitFor(ms) : s.reader->WaitFor(ms);
}

CallAnalysis CallsBeside::Take() {
    ItemsComplete();
    while (!WaitFor(1000)) {
    }
    State& s = *state_;
    if (s.failed)
        std::rethrow_exception(s.failed);
    return std::move(*s.result);
}
