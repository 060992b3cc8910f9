#pragma once

// Ordering a result grid's data rows in place by one column: text columns
// ascending without regard to the case of a to z, the Size column largest
// first, and the name (column 0, with case) deciding ties. The partitioning is
// the classic one, so rows equal in both keys always end in the same order.

#include "platform/core/GridData.h"

#include <cstdint>

enum class GridKind { Modules, Items };

// Column is the grid column to order by; the Size column is 1 in the module
// grid and 2 in the item grid.
void SortGrid(TStringGridData& grid, GridKind kind, std::uint8_t column);

// The size column's conversion: an unsigned 32-bit decimal; anything else is
// "'%s' is not a valid integer value".
std::uint32_t SizeOfCell(const std::string& text);
