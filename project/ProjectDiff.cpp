#include "ProjectDiff.h"

#include "analysis/ListingAnalysis.h"

#include <algorithm>
#include <map>
#include <tuple>

ProjectDiff DiffProjects(const ProjectResult& before, const ProjectResult& after) {
    ProjectDiff diff;
    auto add = [](std::optional<std::uint64_t>& side, std::uint64_t size) {
        side = side.value_or(0) + size;
    };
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

    // Sides by position: a build compared with itself is both.
    const std::pair<const ProjectResult*, bool> sides[] = {{&before, false}, {&after, true}};
    std::map<std::string, DiffEntry> units;
    for (const auto& [run, isNew] : sides)
        for (const ModuleItem& m : run->Analysis.Modules) {
            if (m.Name == AllModules)
                continue;
            DiffEntry& e = units[m.Name];
            e.Name = m.Name;
            add(isNew ? e.New : e.Old, m.Size);
        }

    std::map<std::tuple<std::string, std::string, char>, DiffEntry> items;
    for (const auto& [run, isNew] : sides)
        for (const ROMItem& item : run->Analysis.Items) {
            const char type = item.RoutineName.empty() ? 'C' : 'R';
            const std::string name = DisplayName(item, std::string(AllModules));
            DiffEntry& e = items[{name, item.UnitName, type}];
            e.Name = name;
            e.Unit = item.UnitName;
            e.Type = type;
            add(isNew ? e.New : e.Old, item.Size);
        }

    auto byChange = [](const DiffEntry& a, const DiffEntry& b) {
        const std::int64_t ca = a.Change() < 0 ? -a.Change() : a.Change();
        const std::int64_t cb = b.Change() < 0 ? -b.Change() : b.Change();
        if (ca != cb)
            return ca > cb;
        return std::tie(a.Name, a.Unit, a.Type) < std::tie(b.Name, b.Unit, b.Type);
    };
    for (auto& [key, e] : units)
        diff.Units.push_back(std::move(e));
    for (auto& [key, e] : items)
        diff.Items.push_back(std::move(e));
    std::stable_sort(diff.Units.begin(), diff.Units.end(), byChange);
    std::stable_sort(diff.Items.begin(), diff.Items.end(), byChange);
    return diff;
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
