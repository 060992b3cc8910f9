#pragma once

// The results of one analysis of a listing.

#include "platform/core/LargeVector.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the reports call the items, variables and bytes no unit holds.
inline constexpr std::string_view NoUnit = "(no unit)";

// One routine or constant location.
struct ROMItem {
    std::string RoutineName;  // empty for a constant
    std::string ConstantName; // empty for a routine
    std::string UnitName;     // empty until attributed
    std::uint32_t Size = 0;
    std::string Address;
    // The size as the location line gives it, before the device rule: the
    // unit the compiler's log counts in.
    std::uint32_t ListedSize = 0;
};
// A large listing's items fill megabytes at once: they go on large pages.
using ROMItems = LargeVector<ROMItem>;

// One unit or module total.
struct ModuleItem {
    std::string Name;
    std::uint32_t Size = 0;
};
