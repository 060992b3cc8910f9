/*
 * Sorts ROM items into treemap groups in two passes: modules first create groups with their sizes,
 * then each item becomes a leaf of its unit's group, found through a name-to-position index.
 */
#include "TreemapModel.h"

#include "analysis/ListingAnalysis.h"

#include <string>
#include <unordered_map>

std::vector<TreemapGroup> TreemapGroupsOf(const ROMItems& items,
                                          const std::vector<ModuleItem>& modules) {
    std::vector<TreemapGroup> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const ModuleItem& m : modules)
        if (m.Name != AllModules) {
            index.try_emplace(m.Name, groups.size());
            groups.push_back({m.Name, m.Size, {}});
        }
    const std::string all(AllModules);
    for (const ROMItem& item : items) {
        const bool attributed = !item.UnitName.empty();
        const std::string unit = attributed ? item.UnitName : std::string(NoUnit);
        auto [at, added] = index.try_emplace(unit, groups.size());
        if (added)
            groups.push_back({unit, 0, {}});
        // Taken only after the push_back above, which may move the groups in memory.
        TreemapGroup& group = groups[at->second];
        // Names as the item grid shows them under that unit.
        group.Leaves.push_back({DisplayName(item, attributed ? item.UnitName : all), item.Size,
                                item.RoutineName.empty()});
        // Module groups already carry their size, so adding their items would count them twice.
        if (!attributed)
            group.Size += item.Size;
    }
    return groups;
}
