#pragma once

// The one unit a project's sizes are shown in, and how the listing's and the
// log's figures become it. Every size the window, the reports and the budgets
// give converts through SizeUnitsOf, so that no two places disagree.

#include <cstdint>
#include <string_view>

// A factor Numerator / Denominator; a scaled figure is rounded down.
struct SizeScale {
    std::uint32_t Numerator = 1;
    std::uint32_t Denominator = 1;
    bool IsOne() const { return Numerator == Denominator; }
};

// By device family: PIC10/12/16 show 14-bit words, every other family bytes.
// The listing counts words on PIC10/12/16, 2-byte words in the AVR location
// tables, program-address units on PIC24, dsPIC30 and dsPIC33 (2 per 24-bit
// instruction word, so 3 bytes per 2 units), bytes elsewhere; the log counts
// the same but for AVR, where it counts bytes.
struct DeviceSizeUnits {
    std::string_view Shown = "bytes";    // or "words"
    std::string_view Listed = "bytes";   // what the location tables count
    std::string_view Compiler = "bytes"; // what the log's ROM figures count, named truly
    SizeScale FromListing;               // listing -> shown
    SizeScale FromCompiler;              // log -> shown
};

DeviceSizeUnits SizeUnitsOf(std::string_view deviceName);

// The scale from the listing's units to the shown ones, for callers that only
// convert sizes.
inline SizeScale ListingToShownScale(std::string_view deviceName) {
    return SizeUnitsOf(deviceName).FromListing;
}

// A listed size in the shown unit. The product is formed in signed 32 bits,
// as the device rule always has been: beyond it, EIntOverflow.
std::uint32_t ShownSize(std::uint32_t listed, SizeScale scale);
// A log figure in the shown unit.
std::uint64_t ShownFigure(std::uint64_t figure, SizeScale scale);
