#include "Totals.h"

#include "analysis/RamAnalysis.h"

RomTotals TotalsOf(const ProjectResult& result) {
    RomTotals t;
    for (const ROMItem& item : result.Analysis.Items) {
        t.Listing += item.Size;
        t.ListedInLogUnit += item.ListedSize;
        if (item.UnitName.empty()) {
            t.WithoutUnit += item.Size;
            ++t.ItemsWithoutUnit;
        }
    }
    t.InUnits = result.Analysis.TotalSize;
    if (HasScaledSizes(result.DeviceName))
        t.Converted = RomTotals::Conversion::ScaledForDisplay;
    else if (FamilyOf(result.DeviceName) == DeviceFamily::Avr) {
        // Its location table counts 16-bit words, its log bytes.
        t.Converted = RomTotals::Conversion::WordsInListing;
        t.ListedInLogUnit *= 2;
    }
    if (result.Capacity) {
        t.Compiler = result.Capacity->Used;
        t.Capacity = result.Capacity->Used + result.Capacity->Free;
    }
    return t;
}
