/*
 * Compares two analysed builds by merging both sides into one entry for each key, with an old and
 * a new size. DiffProjects sums the totals from the items, lets unitEntries and itemEntries fill
 * the entries, and sorts them. A side stays empty when the build has nothing under that key, which
 * is how new and removed entries differ from entries of size 0. AnyItemChanged takes a cheap pass
 * over the items first and needs the full diff only when that pass finds a difference.
 */
#include "ProjectDiff.h"

#include "analysis/ListingAnalysis.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {
// Sets an empty side even when size is 0, so that an item of no size still counts as present in
// that build.
void add(std::optional<std::uint64_t>& side, std::uint64_t size) {
    side = side.value_or(0) + size;
}

// Sides by position: a build compared with itself is both.
using Sides = std::pair<const ProjectResult*, bool>[2];

std::vector<DiffEntry> unitEntries(const Sides& sides) {
    std::map<std::string, DiffEntry> units;
    for (const auto& [run, isNew] : sides)
        for (const ModuleItem& m : run->Analysis.Modules) {
            if (m.Name == AllModules)
                continue;
            // The first side creates the entry and the second finds it again, which pairs a unit's
            // two sizes whatever their order in the builds.
            DiffEntry& e = units[m.Name];
            e.Name = m.Name;
            add(isNew ? e.New : e.Old, m.Size);
        }
    std::vector<DiffEntry> entries;
    for (auto& [key, e] : units)
        entries.push_back(std::move(e));
    return entries;
}

std::vector<DiffEntry> itemEntries(const Sides& sides) {
    const std::string all(AllModules);
    // Keyed by name, unit and type joined with bytes no name holds.
    std::unordered_map<std::string, DiffEntry> items;
    items.reserve(sides[0].first->Analysis.Items.size() + sides[1].first->Analysis.Items.size());
    for (const auto& [run, isNew] : sides)
        for (const ROMItem& item : run->Analysis.Items) {
            const char type = item.RoutineName.empty() ? 'C' : 'R';
            std::string name = DisplayName(item, all);
            // The separators keep name "ab" in unit "c" apart from name "a" in unit "bc". The key
            // must be built before name is moved from below.
            DiffEntry& e = items[name + '\0' + item.UnitName + '\0' + type];
            // Type is 0 only in an entry just created, so a duplicate adds its size and leaves the
            // labels alone.
            if (!e.Type) {
                e.Name = std::move(name);
                e.Unit = item.UnitName;
                e.Type = type;
            }
            add(isNew ? e.New : e.Old, item.Size);
        }
    std::vector<DiffEntry> entries;
    entries.reserve(items.size());
    for (auto& [key, e] : items)
        entries.push_back(std::move(e));
    return entries;
}

// The same items in the same order with the same sizes.
bool sameItems(const ROMItems& a, const ROMItems& b) {
    // With both end iterators given, lists of different length compare unequal instead of being
    // read past the shorter one's end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ROMItem& x, const ROMItem& y) {
                          return x.Size == y.Size && x.UnitName == y.UnitName &&
                                 x.RoutineName == y.RoutineName && x.ConstantName == y.ConstantName;
                      });
}
} // namespace

ProjectDiff DiffProjects(const ProjectResult& before, const ProjectResult& after, DiffDepth depth) {
    ProjectDiff diff;
    for (const ROMItem& item : before.Analysis.Items) {
        diff.OldTotal += item.Size;
        if (item.UnitName.empty())
            add(diff.WithoutUnit.Old, item.Size);
    }
    for (const ROMItem& item : after.Analysis.Items) {
        diff.NewTotal += item.Size;
        if (item.UnitName.empty())
            add(diff.WithoutUnit.New, item.Size);
    }
    const Sides sides = {{&before, false}, {&after, true}};
    diff.Units = unitEntries(sides);
    if (depth == DiffDepth::Items)
        diff.Items = itemEntries(sides);

    SortByChange(diff.Units);
    SortByChange(diff.Items);
    return diff;
}

void SortByChange(std::vector<DiffEntry>& entries) {
    auto byChange = [](const DiffEntry& a, const DiffEntry& b) {
        // The sign is dropped for the order: -120 comes before +40, while -40 and +40 tie and go
        // by name.
        const std::int64_t ca = a.Change() < 0 ? -a.Change() : a.Change();
        const std::int64_t cb = b.Change() < 0 ? -b.Change() : b.Change();
        if (ca != cb)
            return ca > cb;
        // The tie-break makes the order repeatable, since the items come out of an unordered map
        // and std::sort is not stable.
        return std::tie(a.Name, a.Unit, a.Type) < std::tie(b.Name, b.Unit, b.Type);
    };
    std::sort(entries.begin(), entries.end(), byChange);
}

bool AnyItemChanged(const ProjectResult& before, const ProjectResult& after) {
    if (sameItems(before.Analysis.Items, after.Analysis.Items))
        return false; // the usual unchanged rebuild, without building the whole diff
    const ProjectDiff diff = DiffProjects(before, after);
    // An item of size 0 that appears or goes has a change of 0, so the missing side is tested too.
    // Items that merely changed places yield false here.
    return std::any_of(diff.Items.begin(), diff.Items.end(),
                       [](const DiffEntry& e) { return e.Change() != 0 || !e.Old || !e.New; });
}

std::optional<std::string> IncomparableReason(const ProjectResult& before,
                                              const ProjectResult& after) {
    auto describe = [](const ProjectResult& r) {
        return (r.DeviceName.empty() ? std::string("no device") : r.DeviceName) + " in " +
               (r.SizeUnit.empty() ? std::string("an unknown unit") : r.SizeUnit);
    };
    if (before.DeviceName != after.DeviceName || before.SizeUnit != after.SizeUnit)
        return "the baseline is for " + describe(before) + ", this build for " + describe(after);
    return std::nullopt;
}
