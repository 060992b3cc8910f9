#pragma once

// Totals that add up: what the listing lists, what its units hold, what no
// unit holds, and what the compiler's log states, each in its own unit.

#include "project/Project.h"

#include <cstdint>
#include <optional>
#include <string>

struct RomTotals {
    std::uint64_t Listing = 0;     // every routine and constant, as the grids show sizes
    std::uint64_t InUnits = 0;     // what "All__" holds
    std::uint64_t WithoutUnit = 0; // Listing - InUnits
    std::size_t ItemsWithoutUnit = 0;

    // The compiler's figure and the listing's in the log's unit; the log
    // counts code no row lists (vectors, start-up), so it may be larger.
    std::optional<std::uint64_t> Compiler;
    std::uint64_t ListedInLogUnit = 0;
    // How the grids' sizes relate to the log's unit.
    enum class Conversion { None, ScaledForDisplay, WordsInListing } Converted = Conversion::None;

    std::optional<std::uint64_t> Capacity; // used + free, when the log states it
};

RomTotals TotalsOf(const ProjectResult& result);

// How a device's grid sizes relate to its log's unit.
RomTotals::Conversion ConversionOf(const std::string& deviceName);
