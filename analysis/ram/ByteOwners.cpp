// Every byte of the RAM the family counts, given to one unit (see RamUnit).

#include "analysis/ram/RamParts.h"

#include <algorithm>
#include <map>

namespace ram {

namespace {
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

    // Sorts pointers to the map's entries, largest size first; equal sizes fall back to the name,
    // which keeps the order fixed.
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
    // Makes the entry on first sight with size 0, which is how Owns lists a unit without adding to
    // the total.
    Entry& entryOf(std::string_view unit, std::uint64_t at) {
        Entry& entry = entries_[std::string(unit)];
        entry.first = std::min(entry.first, at);
        return entry;
    }

    std::map<std::string, Entry> entries_;
    std::uint64_t total_ = 0;
};
} // namespace

// Fills Used, Units and Reserved from result.Variables, whose units must be placed and whose rows
// must be in address order by now. Sized rows are swept first, then bit-only addresses, then the
// debug reserve.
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
        // Tested before Register: a work register carries that flag too, but must still enter the
        // sweep to blank out its bytes.
        const int unit = eightBit && isWorkRegister(v.Name) ? WorkRegister : units.Id(v.Unit);
        if (unit != WorkRegister && v.Register)
            continue;
        ends.push_back({lo, unit, +1});
        ends.push_back({hi, unit, -1});
        if (unit != WorkRegister)
            covered.emplace_back(lo, hi);
    }
    // Order among equal addresses doesn't matter: a row's end lies above its start, so a count
    // never drops below zero.
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.at < b.at; });
    std::map<int, int> active; // unit -> rows covering the current byte
    int workRegisters = 0;
    std::uint64_t from = 0;
    for (const End& end : ends) {
        // The stretch since the last end is counted before this step is applied, as active still
        // describes it. With unit A on 0x20 to 0x24 and B on 0x22 to 0x26, all of it counted RAM,
        // A gets 2 bytes, the shared unit 2 and B 2.
        if (!active.empty() && workRegisters == 0) {
            const std::uint64_t bytes = ram.bytes(from, end.at);
            if (bytes != 0)
                owners.Add(active.size() == 1 ? units.Name(active.begin()->first) : SharedUnit,
                           bytes, from);
        }
        // Erasing at zero keeps active.size() equal to the number of distinct units, however many
        // rows of one unit overlap.
        if (end.unit == WorkRegister)
            workRegisters += end.step;
        else if ((active[end.unit] += end.step) == 0)
            active.erase(end.unit);
        from = end.at;
    }

    if (!eightBit) {
        // One byte for each RAM address that holds only bits.
        std::sort(covered.begin(), covered.end());
        // Joined ranges let isCovered look at one neighbour: with 0x100 to 0x110 and 0x104 to
        // 0x106 left apart, 0x108 would be checked against the second and seem free.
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
                // The first bit names the unit; a bit of a different unit turns it into the shared
                // one, and it stays so.
                unit =
                    unit.empty() || unit == vs[j].Unit ? std::string_view(vs[j].Unit) : SharedUnit;
            }
            if (bitsOnly && !vs[i].Register && !isCovered(vs[i].Address))
                owners.Add(unit, 1, vs[i].Address);
            i = j;
        }
    }

    // With a reserve from 0x800 and the lowest variable at 0x850, 0x50 = 80 bytes are reserved.
    // Registers don't count as the lowest, and with no other variables nothing is reserved.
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

    // Must run before Units() is read. Eight-bit families leave out zero-size rows, which got no
    // byte above either.
    for (const RamVariable& v : result.Variables)
        if (!v.Register && (v.Size != 0 || !eightBit))
            owners.Owns(v.Unit, v.Address);
    result.Used = owners.Total();
    result.Units = owners.Units();
}

} // namespace ram
