#include "Summaries.h"

#include "platform/core/SysUtils.h"

#include <cstdio>

namespace {
const std::string dot = " \xb7 "; // " · ": text is Windows-1252 bytes until a report encodes it

std::string signedGrouped(std::int64_t value) {
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                                              : static_cast<std::uint64_t>(value);
    return (value > 0 ? "+" : value < 0 ? "-" : "") + GroupDigits(magnitude);
}
} // namespace

std::string GroupDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string SignedText(std::int64_t value) {
    return (value > 0 ? "+" : "") + IntToStr(value);
}

std::string OneDecimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string UnitWords(const std::string& sizeUnit) {
    std::string words = sizeUnit.empty() ? std::string("units") : sizeUnit;
    for (char& c : words)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return words;
}

std::string ShownSizeUnit(const ProjectResult& result) {
    const std::string logUnit = result.SizeUnit.empty() ? std::string("UNKNOWN") : result.SizeUnit;
    switch (ConversionOf(result.DeviceName)) {
    case RomTotals::Conversion::None:
        break;
    case RomTotals::Conversion::ScaledForDisplay:
        return logUnit + " x3/2";
    case RomTotals::Conversion::WordsInListing:
        return "WORDS";
    }
    return logUnit;
}

std::optional<std::string> SizeUnitNote(const ProjectResult& result) {
    const std::string logUnit = result.SizeUnit.empty() ? std::string("units") : result.SizeUnit;
    switch (ConversionOf(result.DeviceName)) {
    case RomTotals::Conversion::None:
        break;
    case RomTotals::Conversion::ScaledForDisplay:
        return "the listing's sizes times 3/2, as the window shows them for this device's "
               "24-bit instruction words; the log counts " +
               logUnit + " without that scaling";
    case RomTotals::Conversion::WordsInListing:
        return "the listing counts 16-bit words on this device; the log counts " + logUnit +
               ", two per word";
    }
    return std::nullopt;
}

std::optional<double> FillPercent(const ProjectResult& result) {
    if (!result.Capacity)
        return std::nullopt;
    return result.Capacity->PercentUsed();
}

std::optional<std::string> FillText(const ProjectResult& result) {
    if (!result.Capacity)
        return std::nullopt;
    const RomCapacity& c = *result.Capacity;
    return "ROM: " + GroupDigits(c.Used) + " of " + GroupDigits(c.Used + c.Free) + " " +
           UnitWords(result.SizeUnit) + " used (" + OneDecimal(c.PercentUsed()) + " %)";
}

namespace {
std::string totalsText(const ProjectResult& result) {
    const RomTotals t = TotalsOf(result);
    std::string text = "Listing " + GroupDigits(t.Listing) + dot + "in units " +
                       GroupDigits(t.InUnits) + dot + "without unit " + GroupDigits(t.WithoutUnit) +
                       " (" + GroupDigits(t.ItemsWithoutUnit) +
                       (t.ItemsWithoutUnit == 1 ? " item)" : " items)");
    if (!t.Compiler)
        return text;
    const std::string unit = UnitWords(result.SizeUnit);
    text += dot + "compiler " + GroupDigits(*t.Compiler);
    std::string listed;
    switch (t.Converted) {
    case RomTotals::Conversion::None:
        break;
    case RomTotals::Conversion::ScaledForDisplay:
        listed = GroupDigits(t.ListedInLogUnit) + " listed before the 3/2 scaling";
        break;
    case RomTotals::Conversion::WordsInListing:
        listed = GroupDigits(t.ListedInLogUnit) + " listed (words counted twice)";
        break;
    }
    if (*t.Compiler == t.ListedInLogUnit) {
        if (!listed.empty())
            text += " " + unit + " = " + listed;
    } else if (*t.Compiler > t.ListedInLogUnit) {
        text += " " + unit + " = " +
                (listed.empty() ? GroupDigits(t.ListedInLogUnit) + " listed" : listed) + " + " +
                GroupDigits(*t.Compiler - t.ListedInLogUnit) + " outside any routine or constant";
    } else {
        text += " " + unit + ", " + GroupDigits(t.ListedInLogUnit - *t.Compiler) + " less than " +
                (listed.empty() ? "listed" : listed);
    }
    return text;
}
} // namespace

std::string TotalsText(const ProjectResult& result) {
    std::string text = totalsText(result);
    if (result.NulLine)
        text += dot + "cut short by a NUL byte on line " + GroupDigits(result.NulLine);
    return text;
}

std::string ChangeText(const ProjectResult& before, const ProjectResult& after,
                       const std::string& against, std::size_t largestUnits) {
    if (auto reason = IncomparableReason(before, after))
        return "Not compared with " + against + ": " + *reason;
    // The units and the total tell most changes; the items only the rest.
    const ProjectDiff diff = DiffProjects(before, after, DiffDepth::Units);
    bool changed = diff.TotalChange() != 0;
    for (const DiffEntry& e : diff.Units)
        changed = changed || e.Change() != 0 || !e.Old || !e.New;
    if (!changed && !AnyItemChanged(before, after))
        return "no change since " + against;
    std::string text =
        signedGrouped(diff.TotalChange()) + " " + UnitWords(after.SizeUnit) + " since " + against;
    std::string units;
    std::size_t shown = 0;
    for (const DiffEntry& e : diff.Units) {
        if (e.Change() == 0 || shown == largestUnits)
            break;
        units += (shown++ ? ", " : "") + e.Name + " " + signedGrouped(e.Change());
    }
    if (units.empty() && diff.TotalChange() == 0)
        return text + ": sizes moved between routines and constants";
    return units.empty() ? text : text + ": " + units;
}
