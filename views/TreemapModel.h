#pragma once

// The treemap's groups from a result: one per unit ("All__" left out) with
// its routines and constants, and the items without a unit in a group of
// their own. The window and the HTML report draw the same groups.

#include "analysis/Listing.h"
#include "layout/Treemap.h"

#include <string_view>
#include <vector>

std::vector<TreemapGroup> TreemapGroupsOf(const ROMItems& items,
                                          const std::vector<ModuleItem>& modules);
