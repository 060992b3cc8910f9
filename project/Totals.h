#pragma once

// Totals that add up: what the listing lists, what its units hold, what no
// unit holds, and what the compiler's log states, in the shown unit and in the
// compiler's own.

#include "project/Project.h"

#include <cstdint>
#include <optional>
#include <string>

struct RomTotals {
    std::uint64_t Listing = 0;     // every routine and constant, as the grids show sizes
    std::uint64_t InUnits = 0;     // what "All__" holds
    std::uint64_t WithoutUnit = 0; // Listing - InUnits
    std::size_t ItemsWithoutUnit = 0;

    // The compiler's figure and the listing's in the compiler's unit; the log
    // counts code no row lists (vectors, start-up), so it may be larger.
    std::optional<std::uint64_t> Compiler;
    std::uint64_t ListedInLogUnit = 0;
    // The compiler's figure and the device's capacity (used + free) in the
    // shown unit, when the log states them.
    std::optional<std::uint64_t> CompilerShown;
    std::optional<std::uint64_t> Capacity;
};

RomTotals TotalsOf(const ProjectResult& result);
