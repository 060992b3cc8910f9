#include "CodeScan.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/ByteScan.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <array>
#include <bit>

namespace ram {

using code::isDigit;

namespace {

// Characters of the names that operands carry: _x+1, #lo_addr(_x), ?lstr1_Main.
// A table: the code scan asks for every character of the listing's code.
constexpr auto nameChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                             (c >= 'A' && c <= 'Z') || c == '_' || c == '?' ||
                                             c == '$';
    return table;
}();

bool isNameChar(char c) {
    return nameChars[static_cast<unsigned char>(c)];
}

// The first two bytes of a name: most operands (mnemonics, registers,
// routines) are ruled out by them before any hashing.
std::size_t lead(std::string_view name) {
    const auto byte = [&](std::size_t i) {
        return i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
    };
    return byte(0) << 8 | byte(1);
}

bool isHeader(std::string_view trimmed) {
    return trimmed == RoutinesHeader || trimmed == VariablesHeader || trimmed == ConstantsHeader;
}

// Whether text holds ":: ?ICS": a "?" is rare in source lines.
bool holdsInitializer(std::string_view text) {
    for (std::size_t at = text.find('?', 3); at != std::string_view::npos;
         at = text.find('?', at + 1))
        if (text.substr(at - 3, 3) == ":: " && text.substr(at + 1, 3) == "ICS")
            return true;
    return false;
}

// Whether word stands in text at at: byte by byte, as words here are short.
bool standsAt(std::string_view text, std::size_t at, std::string_view word) {
    if (word.size() > text.size() - at)
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (text[at + k] != word[k])
            return false;
    return true;
}

} // namespace

CodeScan::CodeScan(const NameMap<std::size_t>& names, const RoutineIndex& routines,
                   std::string_view sourceExt)
    : names_(names), routines_(routines), sourceExt_(sourceExt), usage_(names.size()),
      leads_(1 << 16) {
    for (const auto& entry : names)
        leads_[lead(entry.first)] = true;
}

void CodeScan::Lines(const TStringList& lines, std::size_t end, const std::function<void()>& pump) {
    const std::string_view text = lines.Text();
    const char* const limit = text.data() + text.size();
    for (std::size_t j = 0; j < end; ++j) {
        // A line's work is short: a pump every 64 lines is often enough.
        if (pump && j % 64 == 0)
            pump();
        const std::string_view line = lines[j];
        const std::string_view trimmed = TrimmedView(line);
        if (!trimmed.empty() && trimmed[0] == '/' && trimmed.starts_with("//**") &&
            isHeader(trimmed))
            break; // the code part ends where the location sections begin
        Line(line, trimmed, limit);
    }
}

void CodeScan::Line(std::string_view line, std::string_view trimmed, const char* limit) {
    if (trimmed.empty())
        return;
    if (trimmed[0] == ';') {
        comment(line, trimmed, limit);
        return;
    }
    if (trimmed.back() == ':' && IsLabelLine(trimmed, label_)) {
        if (const Routine* routine = routines_.Find(label_))
            current_ = routine->unit;
        return;
    }
    if (current_ == NoUnitId)
        return;
    if (trimmed.size() <= bytescan::MostMasked && !bytescan::Scalar(bytescan::RamNames)) {
        names(trimmed, limit);
        return;
    }
    for (std::size_t i = 0; i < trimmed.size();) {
        if (!isNameChar(trimmed[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < trimmed.size() && isNameChar(trimmed[end]))
            ++end;
        // Addresses, opcodes and numbers begin with a digit; names never do.
        if (!isDigit(trimmed[i]))
            used(trimmed.substr(i, end - i));
        i = end;
    }
}

// The same as Line's loop over the characters, for a text of at most 64
// bytes, from masks of its names' bytes and where they begin.
void CodeScan::names(std::string_view text, const char* limit) {
    const bytescan::NameMasks masks = bytescan::NamesIn(text, limit);
    for (std::uint64_t starts = masks.Starts; starts; starts &= starts - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(starts));
        const std::uint64_t rest = masks.Names >> at;
        const bool longer = (rest & 2) != 0;
        const std::size_t key = static_cast<std::size_t>(static_cast<unsigned char>(text[at]))
                                    << 8 |
                                (longer ? static_cast<unsigned char>(text[at + 1]) : 0u);
        if (leads_[key])
            found(text.substr(at, static_cast<std::size_t>(std::countr_one(rest))));
    }
}

void CodeScan::used(std::string_view token) {
    if (leads_[lead(token)])
        found(token);
}

// A token whose first two bytes some name has.
void CodeScan::found(std::string_view token) {
    const std::size_t number = names_.Find(token);
    if (number == VariableNames::None)
        return;
    Usage& usage = usage_[number];
    if (usage.unit == NoUnitId)
        usage.unit = current_;
    else if (usage.unit != current_)
        usage.severalUnits = true;
}

// ";<unit>,0 :: ?ICS<name> [<size>]" heads a variable's initial value: true
// when trimmed, which holds ":: ?ICS", is one.
bool CodeScan::initializer(std::string_view trimmed) {
    if (!IsDeclarationLine(trimmed, label_) || !label_.starts_with("?ICS"))
        return false;
    const std::size_t comma = trimmed.find(',');
    const std::string unit = Trim(trimmed.substr(1, comma - 1));
    if (!unit.empty())
        initializers_.try_emplace(label_.substr(4), unit);
    return true;
}

// Units come line after line: the one before is known already.
void CodeScan::sourceUnit(std::string_view unit) {
    if (unit.empty() || unit == lastUnit_)
        return;
    sourceUnits_.emplace(unit);
    lastUnit_.assign(unit);
}

void CodeScan::comment(std::string_view line, std::string_view trimmed, const char* limit) {
    if (line.size() <= bytescan::MostMasked && (sourceExt_.empty() || sourceExt_[0] == '.') &&
        !bytescan::Scalar(bytescan::RamNames) && shortComment(line, trimmed, limit))
        return;
    if (holdsInitializer(trimmed) && initializer(trimmed))
        return;
    // A unit's source lines follow each other. When the text before the
    // first "," holds the project's extension after its first character,
    // the unit's name is cut there: lines with the same text, same unit.
    // The last head holds no ",": the line has it up to its first one.
    if (!lastHead_.empty() && line.starts_with(lastHead_) &&
        (line.size() == lastHead_.size() || line[lastHead_.size()] == ','))
        return;
    lastHead_.clear();
    if (!IsSourceReference(line, sourceExt_))
        return;
    const std::string_view head = line.substr(0, line.find(','));
    try {
        sourceUnit(UnitNameOf(line, sourceExt_));
        if (!sourceExt_.empty() && head.find(sourceExt_, 1) != std::string_view::npos)
            lastHead_.assign(head);
    } catch (const ERangeError&) {
        // An extension that far into a comment is no source line of a unit.
    }
}

// The same as the rest of comment, for a line of at most 64 bytes and an
// extension that begins with ".", from masks of its dots, commas and
// question marks. False, having done nothing, for a line that begins with a
// dot.
bool CodeScan::shortComment(std::string_view line, std::string_view trimmed, const char* limit) {
    const std::size_t size = line.size();
    auto [dots, commas, questions] = bytescan::BytesIn(line, limit, {'.', ',', '?'});
    if (dots & 1)
        return false;
    // Trimmed holds ":: ?ICS" where the line does: neither end of it is a
    // character trimming takes.
    for (; questions; questions &= questions - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(questions));
        if (at >= 3 && standsAt(line, at - 3, ":: ") && standsAt(line, at + 1, "ICS")) {
            if (initializer(trimmed))
                return true;
            break;
        }
    }
    const std::string_view head =
        line.substr(0, commas ? static_cast<std::size_t>(std::countr_zero(commas)) : size);
    if (!lastHead_.empty() && head.size() == lastHead_.size() && standsAt(head, 0, lastHead_))
        return true;
    lastHead_.clear();
    // Where each extension first stands, in the order they are tried.
    const std::string_view extensions[] = {sourceExt_, ".mpas", ".c", ".mbas"};
    std::size_t first[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    for (; dots; dots &= dots - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(dots));
        for (std::size_t k = 0; k < 4; ++k)
            if (first[k] == SIZE_MAX && !extensions[k].empty() && standsAt(line, at, extensions[k]))
                first[k] = at;
    }
    const std::size_t* named =
        std::find_if(first, first + 4, [](std::size_t at) { return at != SIZE_MAX; });
    if (named == first + 4)
        return true; // no source line
    // The unit's name is what stands between the ";" and the extension: in
    // so short a line nothing follows the 255 bytes cut there.
    sourceUnit(TrimmedView(line.substr(1, *named - 1)));
    if (first[0] != SIZE_MAX && first[0] + sourceExt_.size() <= head.size())
        lastHead_.assign(head);
    return true;
}

} // namespace ram
