// Each variable's unit: from the routine or unit its name names, its
// initializer, the routines whose code names it, and last the variables its
// bytes overlay.

#include "analysis/ram/RamParts.h"

#include <algorithm>

namespace ram {

using code::isDigit;
using code::isDigits;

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

std::vector<Placed> placeNames(const NameMap<std::size_t>& names, const RoutineIndex& routines,
                               const UnitTable& units, const NameSet& sourceUnits,
                               const NameMap<std::string>& initializers,
                               const std::vector<Usage>& usageOf) {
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
        if (const std::string_view unit = unitInName(name, sourceUnits); !unit.empty()) {
            p.unit = unit;
            p.rule = RamRule::UnitName;
            continue;
        }
        if (auto found = initializers.find(name); found != initializers.end()) {
            p.unit = found->second;
            p.rule = RamRule::Initializer;
            continue;
        }
        const Usage& usage = usageOf[k];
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
    return placed;
}

} // namespace ram
