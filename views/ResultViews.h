#pragma once

// Filling the result grids from the analysis' tables.

#include "analysis/Listing.h"
#include "platform/core/GridData.h"

#include <functional>
#include <string>
#include <vector>

// The header rows of the module grid and of the item grid.
inline const std::vector<std::string> ModuleGridHeaders = {"Name", "Size"};
inline const std::vector<std::string> ItemGridHeaders = {"Name", "Address", "Size", "Unit", "Type"};
void WriteHeaderRow(TStringGridData& grid, const std::vector<std::string>& headers);

// Module grid: one row per module after the header row.
void FillModuleGrid(TStringGridData& grid, const std::vector<ModuleItem>& modules);

// The name an item shows under the module selection: without the
// selection's name in front (case-sensitive) and then without one "_".
std::string DisplayName(const ROMItem& item, const std::string& selection);

// Writes the items that belong to selection (all for "All__") into the item
// grid from row 1 and sets its row count to the rows written + 1. The grid
// already has room for every item. Raises ERangeError for more than 65536
// items (before any row) and EIntOverflow after row 65535.
void FillItemRows(TStringGridData& grid, const std::vector<ROMItem>& items,
                  const std::string& selection);
