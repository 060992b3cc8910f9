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
    t.Converted = ConversionOf(result.DeviceName);
    if (t.Converted == RomTotals::Conversion::WordsInListing)
        t.ListedInLogUnit *= 2;
    if (result.Capacity) {
        t.Compiler = result.Capacity->Used;
        t.Capacity = result.Capacity->Used + result.Capacity->Free;
    }
    return t;
}

RomTotals::Conversion ConversionOf(const std::string& deviceName) {
    if (HasScaledSizes(deviceName))
        return RomTotals::Conversion::ScaledForDisplay;
    if (FamilyOf(deviceName) == DeviceFamily::Avr) // words in the listing, bytes in the log
        return RomTotals::Conversion::WordsInListing;
    return RomTotals::Conversion::None;
}
