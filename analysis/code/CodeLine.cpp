/*
 * Takes apart single lines of the listing as views into the caller's text, so that text must
 * outlive the results. decode and jumpOf both cut off the mnemonic and leave it to the family's
 * rules to name the op and its target; decode splits the operands at once, jumpOf only on demand.
 * References and labels are recognised by their form alone, and a mismatch returns false; badLine
 * is the one that throws.
 */
#include "CodeLine.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace code {

Instruction decode(const CodeRules& rules, std::string_view rest) {
    Instruction in;
    in.mnemonic = mnemonicOf(rules, rest);
    splitOperands(in.mnemonic.tail, in.operands);
    const LazyOperands ops(in.operands);
    in.op = rules.opOf(in.mnemonic, ops);
    if (goesSomewhere(in.op))
        in.target = rules.targetOf(in.mnemonic, ops);
    return in;
}

Jump jumpOf(const CodeRules& rules, std::string_view rest, const char* limit) {
    const Mnemonic m = mnemonicOf(rules, rest, limit);
    Operands room;
    const LazyOperands ops(m.tail, splitOperands, room);
    Jump j;
    j.op = rules.opOf(m, ops);
    // A jump's or branch's target is left empty here; decode gives those too.
    if (j.op == Op::Call)
        j.callTarget = rules.targetOf(m, ops);
    return j;
}

bool readReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                   std::size_t& textAt) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // The first comma ends the file name. The leading character is skipped unchecked, so testing
    // for ";" is up to the caller.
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
    // Ten digits or more are refused here, after n may have wrapped; nine always fit in 32 bits.
    if (p == digits || p - digits > 9 || end - p < 4 || std::memcmp(p, " :: ", 4) != 0)
        return false;
    // Written only on success. ";main.c,42 :: x" gives "main.c", 42 and a textAt of 14.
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

bool isCodeLabel(std::string_view line, std::string_view trimmed) {
    // The size test comes first: it refuses a lone ":" and keeps back() and front() off empty
    // text.
    return trimmed.size() > 1 && trimmed.back() == ':' && !isBlank(line.front()) &&
           std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return isBlank(c); });
}

void badLine(std::size_t index, std::string_view line, const char* what) {
    throw Exception(std::string("Bad code line (") + what + "), listing line " +
                    std::to_string(index + 1) + ": \"" + std::string(line) + "\"");
}

} // namespace code
