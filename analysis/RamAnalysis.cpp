#include "RamAnalysis.h"

#include "analysis/ListingAnalysis.h"
#include "analysis/NameIndex.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Addresses have at most 8 significant hex digits: PIC32 and ARM, the widest
// families, address 32 bits.
constexpr std::size_t MaxAddressDigits = 8;
// A size covers at most the 32-bit address space; 10 digits hold 4294967295.
constexpr std::size_t MaxSizeDigits = 10;
// A log figure of more digits would not fit 64 bits.
constexpr std::size_t MaxFigureDigits = 18;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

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

bool isWorkRegister(std::string_view name) {
    return name.size() > 1 && name[0] == 'R' && isDigits(name.substr(1));
}

struct Row {
    std::string name;
    std::uint32_t address = 0;
    std::string addressText;
    std::uint32_t size = 0;
};

void skipBlanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
}

// "0x0022       [2]    _i", already trimmed.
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
    skipBlanks(s, i);
    if (i >= s.size() || s[i] != '[')
        return false;
    ++i;
    skipBlanks(s, i);
    const std::size_t digitsFrom = i;
    std::uint64_t size = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        size = size * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (i == digitsFrom || i - digitsFrom > MaxSizeDigits || size > UINT32_MAX)
        return false;
    row.size = static_cast<std::uint32_t>(size);
    skipBlanks(s, i);
    if (i >= s.size() || s[i] != ']')
        return false;
    ++i;
    skipBlanks(s, i);
    const std::string_view name = s.substr(i);
    if (name.empty() || std::any_of(name.begin(), name.end(), IsTrimmedCharacter))
        return false;
    row.name.assign(name);
    return true;
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

constexpr int NoUnitId = -1;

// Unit names by a small number, so that routines and bytes compare cheaply.
class UnitTable {
public:
    int Id(std::string_view name) {
        auto found = ids_.find(name);
        if (found != ids_.end())
            return found->second;
        const int id = static_cast<int>(names_.size());
        names_.emplace_back(name);
        ids_.emplace(std::string(name), id);
        return id;
    }
    const std::string& Name(int id) const { return names_[static_cast<std::size_t>(id)]; }

private:
    std::vector<std::string> names_;
    NameMap<int> ids_;
};

struct Routine {
    std::string_view label; // in the index's own text
    int unit = NoUnitId;
};

// Routine labels to units, from the ROM analysis' items: one text for all
// labels and a NameIndex over them, as the code scan looks up every
// routine's label and a large project has tens of thousands.
class RoutineIndex {
    auto labelOf() const {
        return [this](std::uint32_t n) { return routines_[n].label; };
    }

public:
    // pump runs every few routines.
    RoutineIndex(const ROMItems& items, UnitTable& units, const std::function<void()>& pump) {
        // The ROM analysis drops the unit's name from the front of a routine's
        // name. When the rest begins with the unit's name again, it was
        // dropped for sure; otherwise either form may be the label, so both
        // are kept, behind the certain ones.
        std::size_t bytes = 0, most = 0;
        for (const ROMItem& item : items)
            if (!item.RoutineName.empty()) {
                bytes += item.UnitName.size() * 2 + item.RoutineName.size() * 2;
                most += 2;
            }
        text_.reserve(bytes); // never grows past it: the labels point into it
        routines_.reserve(most);
        byLabel_.Reserve(most);
        struct Maybe {
            const ROMItem* item;
            int unit;
        };
        std::vector<Maybe> maybe;
        std::size_t seen = 0;
        for (const ROMItem& item : items) {
            if (pump && ++seen % 1024 == 0)
                pump();
            const std::string& name = item.RoutineName;
            const std::string& unit = item.UnitName;
            if (name.empty())
                continue;
            const int id = unit.empty() ? NoUnitId : units.Id(unit);
            if (unit.empty())
                add({}, name, id);
            else if (name.starts_with(unit))
                add(unit, name, id);
            else
                maybe.push_back({&item, id});
        }
        for (const Maybe& m : maybe) {
            if (pump && ++seen % 1024 == 0)
                pump();
            add({}, m.item->RoutineName, m.unit);
            add(m.item->UnitName, m.item->RoutineName, m.unit);
        }
    }

    const Routine* Find(std::string_view label) const {
        const std::uint32_t found = byLabel_.Find(label, labelOf());
        return found == NameIndex::None ? nullptr : &routines_[found];
    }

    // The routine labelled text, with or without one leading "_".
    const Routine* Named(std::string_view text) const {
        if (const Routine* routine = Find(text))
            return routine;
        if (text.starts_with('_'))
            return Find(text.substr(1));
        underscored_.assign("_").append(text);
        return Find(underscored_);
    }

    // The longest leading part of text that names a routine and leaves a rest
    // that tail accepts.
    template <class Tail> const Routine* Longest(std::string_view text, Tail tail) const {
        for (std::size_t n = text.size(); n > 0; --n)
            if (tail(text.substr(n)))
                if (const Routine* routine = Named(text.substr(0, n)))
                    return routine;
        return nullptr;
    }

private:
    // The label unit + name, unless one of that label came first.
    void add(std::string_view unit, std::string_view name, int id) {
        const std::size_t from = text_.size();
        text_.append(unit).append(name);
        routines_.push_back({std::string_view(text_.data() + from, unit.size() + name.size()), id});
        const auto added = static_cast<std::uint32_t>(routines_.size() - 1);
        if (byLabel_.Add(routines_.back().label, added, labelOf()) != added) {
            routines_.pop_back();
            text_.resize(from);
        }
    }

    std::string text_;
    std::vector<Routine> routines_;
    NameIndex byLabel_;
    mutable std::string underscored_;
};

// The routine a variable's name names: FARG_<f>_..., <f>_<v>_L<n>, FLOC__<f>,
// ?FLOC___<f>T<n>, ?LocalText_<f>, <f>_local_result.
const Routine* routineInName(std::string_view name, const RoutineIndex& routines) {
    auto underscoreAndMore = [](std::string_view tail) {
        return tail.size() > 1 && tail[0] == '_';
    };
    auto nothing = [](std::string_view tail) { return tail.empty(); };
    const Routine* found = nullptr;
    if (name.starts_with("FARG_"))
        found = routines.Longest(name.substr(5), underscoreAndMore);
    if (!found) {
        std::size_t digits = 0;
        while (digits < name.size() && isDigit(name[name.size() - 1 - digits]))
            ++digits;
        const std::string_view body = name.substr(0, name.size() - digits);
        if (digits > 0 && body.ends_with("_L"))
            found = routines.Longest(body.substr(0, body.size() - 2), underscoreAndMore);
    }
    if (!found && name.starts_with("FLOC__"))
        found = routines.Longest(name.substr(6), nothing);
    if (!found && name.starts_with("?FLOC___"))
        found = routines.Longest(name.substr(8), [](std::string_view tail) {
            return tail.size() > 1 && tail[0] == 'T' && isDigits(tail.substr(1));
        });
    if (!found && name.starts_with("?LocalText_"))
        found = routines.Longest(name.substr(11), nothing);
    if (!found && name.ends_with("_local_result"))
        found = routines.Longest(name.substr(0, name.size() - 13), nothing);
    return found;
}

// The unit a variable's name names: ?lstr<n>_<unit>, ?lstr_<n>_<unit>,
// __Lib_<X>_..., <unit>_<name>; the longest unit of a source line.
std::string_view unitInName(std::string_view name, const NameSet& units) {
    for (std::string_view prefix : {"?lstr_", "?lstr"}) {
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t underscore = rest.find('_');
        if (underscore != std::string_view::npos && isDigits(rest.substr(0, underscore)) &&
            units.contains(rest.substr(underscore + 1)))
            return rest.substr(underscore + 1);
    }
    for (std::size_t at = name.rfind('_'); at != std::string_view::npos && at > 0;
         at = name.rfind('_', at - 1)) {
        if (at + 1 < name.size() && units.contains(name.substr(0, at)))
            return name.substr(0, at);
    }
    return {};
}

// The variables' names to their numbers, for the code scan: it looks one up
// amid a stream of listing text that has pushed the table out of the cache,
// so a slot holds a short name itself and a hit costs one miss.
class VariableNames {
public:
    static constexpr std::size_t None = SIZE_MAX;

    explicit VariableNames(const NameMap<std::size_t>& names)
        : slots_(std::bit_ceil(std::max<std::size_t>(names.size() * 3 / 2, 16))),
          names_(names.size()) {
        for (const auto& [name, k] : names) {
            names_[k] = name;
            const std::uint32_t hash = hashOf(name);
            std::size_t at = hash & (slots_.size() - 1);
            while (slots_[at].number != NoNumber)
                at = (at + 1) & (slots_.size() - 1);
            Slot& slot = slots_[at];
            slot.hash = hash;
            slot.number = static_cast<std::uint32_t>(k);
            slot.size = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), LongName));
            std::memcpy(slot.head, name.data(), std::min(name.size(), sizeof slot.head));
        }
    }

    std::size_t Find(std::string_view name) const {
        const std::uint32_t hash = hashOf(name);
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (slot.number == NoNumber)
                return None;
            if (slot.hash != hash || slot.size != std::min<std::size_t>(name.size(), LongName))
                continue;
            if (name.size() <= sizeof slot.head
                    ? std::memcmp(slot.head, name.data(), name.size()) == 0
                    : names_[slot.number] == name)
                return slot.number;
        }
    }

private:
    static constexpr std::uint32_t NoNumber = UINT32_MAX;
    static constexpr std::size_t LongName = UINT16_MAX; // and longer
    struct alignas(32) Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = NoNumber;
        std::uint16_t size = 0;
        char head[22] = {}; // the name's first bytes: most names whole
    };

    static std::uint32_t hashOf(std::string_view name) {
        const std::size_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    std::vector<Slot> slots_;
    std::vector<std::string_view> names_; // by number: the map's keys, which stay put
};

// What the code part tells about the variables' names.
struct Usage {
    int unit = NoUnitId; // the one unit whose routines name it
    bool severalUnits = false;
};

class CodeScan {
public:
    CodeScan(const NameMap<std::size_t>& names, const RoutineIndex& routines,
             std::string_view sourceExt)
        : names_(names), routines_(routines), sourceExt_(sourceExt), usage_(names.size()),
          leads_(1 << 16) {
        for (const auto& entry : names)
            leads_[lead(entry.first)] = true;
    }

    // limit: how far the text around line can be read.
    void Line(std::string_view line, std::string_view trimmed, const char* limit) {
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
#if defined(__SSE2__)
        if (trimmed.size() <= 64) {
            names(trimmed, limit);
            return;
        }
#else
        (void)limit;
#endif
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

    const std::vector<Usage>& UsageOf() const {
        return usage_;
    }
    const NameSet& SourceUnits() const {
        return sourceUnits_;
    }
    const NameMap<std::string>& Initializers() const {
        return initializers_;
    }

private:
    // The first two bytes of a name: most operands (mnemonics, registers,
    // routines) are ruled out by them before any hashing.
    static std::size_t lead(std::string_view name) {
        const auto byte = [&](std::size_t i) {
            return i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
        };
        return byte(0) << 8 | byte(1);
    }

#if defined(__SSE2__)
    // Where a text of at most 64 bytes can be read sixteen bytes at a time:
    // in place where the listing's text (up to limit) goes on that far, else
    // from copy.
    static const char* readable(std::string_view text, const char* limit, char (&copy)[64]) {
        if (limit - text.data() >= 64)
            return text.data();
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, text.data(), text.size());
        return copy;
    }

    // The same as the loop over the characters, for a text of at most 64
    // bytes, its characters sorted sixteen at a time.
    void names(std::string_view text, const char* limit) {
        const std::size_t size = text.size();
        alignas(16) char copy[64];
        const char* bytes = readable(text, limit, copy);
        std::uint64_t nameMask = 0, digitMask = 0;
        const auto inRange = [](__m128i b, char lo, char hi) {
            return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(lo - 1))),
                                 _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(hi + 1))));
        };
        for (std::size_t at = 0; at < size; at += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i digit = inRange(b, '0', '9');
            const __m128i name = _mm_or_si128(
                _mm_or_si128(digit, _mm_or_si128(inRange(b, 'a', 'z'), inRange(b, 'A', 'Z'))),
                _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')),
                             _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('?')),
                                          _mm_cmpeq_epi8(b, _mm_set1_epi8('$')))));
            nameMask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(name))} << at;
            digitMask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digit))} << at;
        }
        if (size < 64)
            nameMask &= (std::uint64_t{1} << size) - 1;
        // Where a name begins: a name character after none, and no digit.
        for (std::uint64_t starts = nameMask & ~(nameMask << 1) & ~digitMask; starts;
             starts &= starts - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(starts));
            const std::uint64_t rest = nameMask >> at;
            const bool longer = (rest & 2) != 0;
            const std::size_t key = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]))
                                        << 8 |
                                    (longer ? static_cast<unsigned char>(bytes[at + 1]) : 0u);
            if (leads_[key])
                found(text.substr(at, static_cast<std::size_t>(std::countr_one(rest))));
        }
    }
#endif

    void used(std::string_view token) {
        if (leads_[lead(token)])
            found(token);
    }

    // A token whose first two bytes some name has.
    void found(std::string_view token) {
        const std::size_t number = names_.Find(token);
        if (number == VariableNames::None)
            return;
        Usage& usage = usage_[number];
        if (usage.unit == NoUnitId)
            usage.unit = current_;
        else if (usage.unit != current_)
            usage.severalUnits = true;
    }

    // Whether text holds ":: ?ICS": a "?" is rare in source lines.
    static bool holdsInitializer(std::string_view text) {
        for (std::size_t at = text.find('?', 3); at != std::string_view::npos;
             at = text.find('?', at + 1))
            if (text.substr(at - 3, 3) == ":: " && text.substr(at + 1, 3) == "ICS")
                return true;
        return false;
    }

    // ";<unit>,0 :: ?ICS<name> [<size>]" heads a variable's initial value:
    // true when trimmed, which holds ":: ?ICS", is one.
    bool initializer(std::string_view trimmed) {
        if (!IsDeclarationLine(trimmed, label_) || !label_.starts_with("?ICS"))
            return false;
        const std::size_t comma = trimmed.find(',');
        const std::string unit = Trim(trimmed.substr(1, comma - 1));
        if (!unit.empty())
            initializers_.try_emplace(label_.substr(4), unit);
        return true;
    }

    // Units come line after line: the one before is known already.
    void sourceUnit(std::string_view unit) {
        if (unit.empty() || unit == lastUnit_)
            return;
        sourceUnits_.emplace(unit);
        lastUnit_.assign(unit);
    }

    void comment(std::string_view line, std::string_view trimmed, const char* limit) {
#if defined(__SSE2__)
        if (line.size() <= 64 && (sourceExt_.empty() || sourceExt_[0] == '.') &&
            shortComment(line, trimmed, limit))
            return;
#else
        (void)limit;
#endif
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

#if defined(__SSE2__)
    // Whether word stands in text at at: byte by byte, as words here are short.
    static bool standsAt(std::string_view text, std::size_t at, std::string_view word) {
        if (word.size() > text.size() - at)
            return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (text[at + k] != word[k])
                return false;
        return true;
    }

    // The same as the rest of comment, for a line of at most 64 bytes and an
    // extension that begins with ".": its dots, commas and question marks
    // found sixteen bytes at a time. False, having done nothing, for a line
    // that begins with a dot.
    bool shortComment(std::string_view line, std::string_view trimmed, const char* limit) {
        const std::size_t size = line.size();
        alignas(16) char copy[64];
        const char* bytes = readable(line, limit, copy);
        std::uint64_t dots = 0, commas = 0, questions = 0;
        for (std::size_t at = 0; at < size; at += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const auto mask = [&](char c) {
                return std::uint64_t{static_cast<std::uint16_t>(
                           _mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c))))}
                       << at;
            };
            dots |= mask('.');
            commas |= mask(',');
            questions |= mask('?');
        }
        const std::uint64_t inLine = size < 64 ? (std::uint64_t{1} << size) - 1 : ~std::uint64_t{0};
        dots &= inLine;
        commas &= inLine;
        questions &= inLine;
        if (dots & 1)
            return false;
        // Trimmed holds ":: ?ICS" where the line does: neither end of it is
        // a character trimming takes.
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
                if (first[k] == SIZE_MAX && !extensions[k].empty() &&
                    standsAt(line, at, extensions[k]))
                    first[k] = at;
        }
        const std::size_t* named =
            std::find_if(first, first + 4, [](std::size_t at) { return at != SIZE_MAX; });
        if (named == first + 4)
            return true; // no source line
        // The unit's name is what stands between the ";" and the extension:
        // in so short a line nothing follows the 255 bytes cut there.
        sourceUnit(TrimmedView(line.substr(1, *named - 1)));
        if (first[0] != SIZE_MAX && first[0] + sourceExt_.size() <= head.size())
            lastHead_.assign(head);
        return true;
    }
#endif

    VariableNames names_;
    const RoutineIndex& routines_;
    std::string_view sourceExt_;
    std::vector<Usage> usage_;
    NameSet sourceUnits_;
    NameMap<std::string> initializers_;
    int current_ = NoUnitId;
    std::vector<bool> leads_;
    std::string label_;
    std::string lastHead_;
    std::string lastUnit_;
};

bool isHeader(std::string_view trimmed) {
    return trimmed == RoutinesHeader || trimmed == VariablesHeader || trimmed == ConstantsHeader;
}

// Gives every byte of the total to one unit: see RamUnit.
class ByteOwners {
public:
    void Add(std::string_view unit, std::uint64_t bytes, std::uint64_t at) {
        entryOf(unit, at).size += bytes;
        total_ += bytes;
    }
    // A unit that owns a counted variable is listed even without bytes.
    void Owns(std::string_view unit, std::uint64_t at) { entryOf(unit, at); }

    std::uint64_t Total() const { return total_; }

    std::vector<RamUnit> Units() const {
        std::vector<const std::pair<const std::string, Entry>*> order;
        for (const auto& entry : entries_)
            order.push_back(&entry);
        std::sort(order.begin(), order.end(), [](auto* a, auto* b) {
            return a->second.size != b->second.size ? a->second.size > b->second.size
                                                    : a->first < b->first;
        });
        std::vector<RamUnit> units;
        for (auto* entry : order)
            units.push_back({entry->first, entry->second.size});
        return units;
    }

private:
    struct Entry {
        std::uint64_t size = 0;
        std::uint64_t first = UINT64_MAX; // lowest address, for the order
    };
    Entry& entryOf(std::string_view unit, std::uint64_t at) {
        Entry& entry = entries_[std::string(unit)];
        entry.first = std::min(entry.first, at);
        return entry;
    }

    std::map<std::string, Entry> entries_;
    std::uint64_t total_ = 0;
};

// A variable nothing placed whose bytes overlay variables of one unit only
// (locals the compiler lays over each other) belongs to that unit; over
// several units' it is shared. So no unit lists variables whose bytes it does
// not count.
void placeOverlays(std::vector<RamVariable>& variables) {
    std::uint64_t longest = 0;
    for (const RamVariable& v : variables)
        longest = std::max<std::uint64_t>(longest, v.Size);
    std::vector<std::string> found;
    std::vector<std::pair<RamVariable*, std::string>> placed; // applied after all are seen
    for (RamVariable& v : variables) {
        if (v.Unit != NoUnit || v.Register || v.Size == 0)
            continue;
        const std::uint64_t lo = v.Address;
        const std::uint64_t hi = lo + v.Size;
        // By address: the ones that can overlap start within longest before hi.
        auto first =
            std::lower_bound(variables.begin(), variables.end(), lo > longest ? lo - longest : 0,
                             [](const RamVariable& a, std::uint64_t at) { return a.Address < at; });
        found.clear();
        for (auto other = first; other != variables.end() && other->Address < hi; ++other) {
            if (other->Unit == NoUnit || other->Register || other->Size == 0 ||
                std::uint64_t{other->Address} + other->Size <= lo)
                continue;
            if (std::find(found.begin(), found.end(), other->Unit) == found.end())
                found.push_back(other->Unit);
        }
        if (found.empty())
            continue;
        placed.emplace_back(&v, found.size() == 1 ? found.front() : std::string(SharedUnit));
    }
    for (auto& [v, unit] : placed) {
        v->Rule = unit == SharedUnit ? RamRule::Shared : RamRule::Overlay;
        v->Unit = std::move(unit);
    }
}

// The family's count of the rows' bytes, each byte given to one unit.
void countBytes(RamResult& result) {
    const RamRules& ram = RulesOf(result.Family).ram;
    const bool eightBit = ram.eightBit;
    ByteOwners owners;

    // Sweep over the rows' ends; -1 marks an 8-bit work register, whose bytes
    // no variable may count.
    constexpr int WorkRegister = -1;
    struct End {
        std::uint64_t at;
        int unit;
        int step;
    };
    UnitTable units;
    std::vector<End> ends;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;
    for (const RamVariable& v : result.Variables) {
        if (v.Size == 0)
            continue;
        const std::uint64_t lo = v.Address;
        const std::uint64_t hi = lo + v.Size;
        const int unit = eightBit && isWorkRegister(v.Name) ? WorkRegister : units.Id(v.Unit);
        if (unit != WorkRegister && v.Register)
            continue;
        ends.push_back({lo, unit, +1});
        ends.push_back({hi, unit, -1});
        if (unit != WorkRegister)
            covered.emplace_back(lo, hi);
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.at < b.at; });
    std::map<int, int> active; // unit -> rows covering the current byte
    int workRegisters = 0;
    std::uint64_t from = 0;
    for (const End& end : ends) {
        if (!active.empty() && workRegisters == 0) {
            const std::uint64_t bytes = ram.bytes(from, end.at);
            if (bytes != 0)
                owners.Add(active.size() == 1 ? units.Name(active.begin()->first) : SharedUnit,
                           bytes, from);
        }
        if (end.unit == WorkRegister)
            workRegisters += end.step;
        else if ((active[end.unit] += end.step) == 0)
            active.erase(end.unit);
        from = end.at;
    }

    if (!eightBit) {
        // One byte for each RAM address that holds only bits.
        std::sort(covered.begin(), covered.end());
        std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
        for (const auto& range : covered) {
            if (!merged.empty() && range.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        auto isCovered = [&](std::uint64_t at) {
            auto after =
                std::upper_bound(merged.begin(), merged.end(), at,
                                 [](std::uint64_t a, const auto& r) { return a < r.first; });
            return after != merged.begin() && at < std::prev(after)->second;
        };
        const auto& vs = result.Variables; // by address, so an address' bits are together
        for (std::size_t i = 0; i < vs.size();) {
            std::size_t j = i;
            std::string_view unit;
            bool bitsOnly = true;
            for (; j < vs.size() && vs[j].Address == vs[i].Address; ++j) {
                if (vs[j].Size != 0) {
                    bitsOnly = false;
                    continue;
                }
                unit =
                    unit.empty() || unit == vs[j].Unit ? std::string_view(vs[j].Unit) : SharedUnit;
            }
            if (bitsOnly && !vs[i].Register && !isCovered(vs[i].Address))
                owners.Add(unit, 1, vs[i].Address);
            i = j;
        }
    }

    if (ram.debugReserveFrom) {
        const std::uint64_t reserveFrom = *ram.debugReserveFrom;
        std::uint64_t lowest = UINT64_MAX;
        for (const RamVariable& v : result.Variables)
            if (!v.Register)
                lowest = std::min<std::uint64_t>(lowest, v.Address);
        if (lowest != UINT64_MAX && lowest > reserveFrom) {
            result.Reserved = lowest - reserveFrom;
            owners.Add(ReservedUnit, result.Reserved, reserveFrom);
        }
    }

    for (const RamVariable& v : result.Variables)
        if (!v.Register && (v.Size != 0 || !eightBit))
            owners.Owns(v.Unit, v.Address);
    result.Used = owners.Total();
    result.Units = owners.Units();
}

// The first number after the first ":" that follows from in line.
std::optional<std::uint64_t> figureAfter(std::string_view line, std::size_t from) {
    std::size_t at = line.find(':', from);
    if (at == std::string_view::npos)
        return std::nullopt;
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < line.size() && isDigit(line[at]); ++at, ++digits) {
        if (digits == MaxFigureDigits)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(line[at] - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

RamResult AnalyzeRam(const TStringList& lines, std::string_view deviceName,
                     std::string_view sourceExt, const ROMItems& romItems,
                     const std::function<void()>& pump,
                     const std::vector<std::uint32_t>* sectionMarks) {
    RamResult result;
    result.Family = FamilyOf(deviceName);
    const SectionBounds section = sectionMarks ? FindSection(lines, VariablesHeader, *sectionMarks)
                                               : FindSection(lines, VariablesHeader, pump);
    if (!section.Found())
        return result;
    result.HasSection = true;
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

    NameMap<std::size_t> names; // name -> its number among the distinct names
    std::vector<std::size_t> nameOf;
    for (const Row& row : rows)
        nameOf.push_back(names.try_emplace(row.name, names.size()).first->second);

    UnitTable units;
    const RoutineIndex routines(romItems, units, pump);
    if (pump)
        pump();
    CodeScan scan(names, routines, sourceExt);
    const std::string_view text = lines.Text();
    const char* const limit = text.data() + text.size();
    const std::size_t codeEnd = std::min<std::size_t>(section.First - 3, count);
    for (std::size_t j = 0; j < codeEnd; ++j) {
        // A line's work is short: a pump every 64 lines is often enough.
        if (pump && j % 64 == 0)
            pump();
        const std::string_view line = lines[j];
        const std::string_view trimmed = TrimmedView(line);
        if (!trimmed.empty() && trimmed[0] == '/' && trimmed.starts_with("//**") &&
            isHeader(trimmed))
            break; // the code part ends where the location sections begin
        scan.Line(line, trimmed, limit);
    }

    // Each distinct name's unit, by the first rule that applies.
    struct Placed {
        std::string unit, function;
        RamRule rule = RamRule::None;
    };
    std::vector<Placed> placed(names.size());
    for (const auto& [name, k] : names) {
        Placed& p = placed[k];
        if (const Routine* routine = routineInName(name, routines)) {
            p.function = routine->label;
            if (routine->unit != NoUnitId) {
                p.unit = units.Name(routine->unit);
                p.rule = RamRule::Function;
                continue;
            }
        }
        if (const std::string_view unit = unitInName(name, scan.SourceUnits()); !unit.empty()) {
            p.unit = unit;
            p.rule = RamRule::UnitName;
            continue;
        }
        if (auto found = scan.Initializers().find(name); found != scan.Initializers().end()) {
            p.unit = found->second;
            p.rule = RamRule::Initializer;
            continue;
        }
        const Usage& usage = scan.UsageOf()[k];
        if (usage.severalUnits) {
            p.unit = SharedUnit;
            p.rule = RamRule::Shared;
        } else if (usage.unit != NoUnitId) {
            p.unit = units.Name(usage.unit);
            p.rule = RamRule::Usage;
        } else {
            p.unit = NoUnit;
        }
    }

    if (pump)
        pump();
    const RamRules& ram = RulesOf(result.Family).ram;
    const bool eightBit = ram.eightBit;
    result.Variables.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Row& row = rows[r];
        RamVariable& v = result.Variables.emplace_back();
        v.Address = row.address;
        v.AddressText = std::move(row.addressText);
        v.Size = row.size;
        v.Register = (eightBit && isWorkRegister(row.name)) ||
                     ram.bytes(row.address, std::uint64_t{row.address} +
                                                std::max<std::uint32_t>(row.size, 1)) == 0;
        const Placed& p = placed[nameOf[r]];
        v.Unit = p.unit;
        v.Function = p.function;
        v.Rule = p.rule;
        v.Name = std::move(row.name);
    }
    placeOverlays(result.Variables);
    countBytes(result);
    return result;
}

std::optional<LogRam> LogRamOfLine(std::string_view line) {
    const std::string upper = UpperCase(line);
    for (std::string_view label : {"USED RAM", "STATIC RAM"}) {
        const std::size_t at = upper.find(label);
        if (at == std::string::npos)
            continue;
        const std::optional<std::uint64_t> used = figureAfter(upper, at + label.size());
        if (!used)
            continue;
        LogRam ram;
        ram.Label.assign(line.substr(at, label.size()));
        ram.Used = *used;
        for (std::string_view freeLabel : {"FREE RAM", "DYNAMIC RAM"}) {
            const std::size_t freeAt = upper.find(freeLabel, at + label.size());
            if (freeAt == std::string::npos)
                continue;
            if (auto free = figureAfter(upper, freeAt + freeLabel.size())) {
                ram.Free = *free;
                ram.FreeLabel.assign(line.substr(freeAt, freeLabel.size()));
                break;
            }
        }
        return ram;
    }
    return std::nullopt;
}

std::optional<LogRam> FindLogRam(const TStringList& logLines) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(logLines.Count()); ++i)
        if (auto ram = LogRamOfLine(logLines[i]))
            return ram;
    return std::nullopt;
}
