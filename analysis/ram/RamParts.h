#pragma once

// What RAM's passes share: name maps, units by number, the routines'
// labels to their units, the rows of the Variables section, and the steps
// of AnalyzeRam in the order it takes them.

#include "analysis/ListingAnalysis.h"
#include "analysis/NameIndex.h"
#include "analysis/code/Lexer.h"
#include "analysis/ram/RamAnalysis.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ram {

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

// An 8-bit PIC's work register R<n>: its bytes are not RAM.
inline bool isWorkRegister(std::string_view name) {
    return name.size() > 1 && name[0] == 'R' && code::isDigits(name.substr(1));
}

// One row of the Variables section.
struct Row {
    std::string name;
    std::uint32_t address = 0;
    std::string addressText;
    std::uint32_t size = 0;
};

// "0x0022       [2]    _i", already trimmed.
bool parseRow(std::string_view s, Row& row);
// The section's rows, each distinct one once, by address, name and size; a
// malformed row raises Exception naming its line. pump runs once per line.
std::vector<Row> readRows(const TStringList& lines, SectionBounds section,
                          const std::function<void()>& pump);

// The routine a variable's name names, or none.
const Routine* routineInName(std::string_view name, const RoutineIndex& routines);
// The unit a variable's name names, or empty.
std::string_view unitInName(std::string_view name, const NameSet& units);

// What the code part tells about the variables' names.
struct Usage {
    int unit = NoUnitId; // the one unit whose routines name it
    bool severalUnits = false;
};

// A distinct name's unit, by the first rule that applies.
struct Placed {
    std::string unit, function;
    RamRule rule = RamRule::None;
};

// Each distinct name's unit (names: name -> its number), by the first rule
// that applies; from the routines, the units of the source lines, the
// initializers and the usage the code scan found.
std::vector<Placed> placeNames(const NameMap<std::size_t>& names, const RoutineIndex& routines,
                               const UnitTable& units, const NameSet& sourceUnits,
                               const NameMap<std::string>& initializers,
                               const std::vector<Usage>& usage);

// Gives the overlays their unit: see placeOverlays in Placement.cpp.
void placeOverlays(std::vector<RamVariable>& variables);
// The family's count of the rows' bytes, each byte given to one unit.
void countBytes(RamResult& result);

} // namespace ram
