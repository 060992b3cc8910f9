/*
 * Adds up the items once in the shown sizes and once as listed, then converts the log's figures to
 * the shown unit. The compiler's figures and the capacity stay empty when the log states no
 * capacity.
 */
#include "Totals.h"

RomTotals TotalsOf(const ProjectResult& result) {
    RomTotals t;
    std::uint64_t listed = 0;
    for (const ROMItem& item : result.Analysis.Items) {
        t.Listing += item.Size;
        listed += item.ListedSize;
        if (item.UnitName.empty()) {
            t.WithoutUnit += item.Size;
            ++t.ItemsWithoutUnit;
        }
    }
    t.InUnits = result.Analysis.TotalSize;
    // The listing's units in the compiler's: both scales lead to the shown unit.
    const DeviceSizeUnits units = SizeUnitsOf(result.DeviceName);
    // Multiplying before the one division rounds the sum once, not at each step.
    t.ListedInLogUnit = listed * units.FromListing.Numerator * units.FromCompiler.Denominator /
                        (units.FromListing.Denominator * units.FromCompiler.Numerator);
    if (result.Capacity) {
        t.Compiler = result.Capacity->Used;
        t.CompilerShown = ShownFigure(result.Capacity->Used, units.FromCompiler);
        t.Capacity = ShownFigure(result.Capacity->Used + result.Capacity->Free, units.FromCompiler);
    }
    return t;
}
