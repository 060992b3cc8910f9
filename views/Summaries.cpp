/*
 * Turns a build's totals, or the difference between two builds, into single lines of text. The
 * overloads that take only a result get its totals from TotalsOf and hand them to the overload
 * that writes the line, so a caller holding totals can skip that pass over the items. ChangeText
 * works from a ProjectDiff instead, and looks at single items only when units and total show no
 * change. No function keeps state between calls.
 */
#include "Summaries.h"

#include "platform/core/SysUtils.h"

#include <cstdio>

namespace {
const std::string dot = " \xb7 "; // " · ": text is Windows-1252 bytes until a report encodes it

std::string signedGrouped(std::int64_t value) {
    // Adding 1 before negating keeps the lowest int64 value from overflowing; the 1 is put back in
    // unsigned arithmetic. For -3 this gives 2 + 1 = 3.
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                                              : static_cast<std::uint64_t>(value);
    return (value > 0 ? "+" : value < 0 ? "-" : "") + GroupDigits(magnitude);
}
} // namespace

std::string GroupDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right, so earlier positions stay valid: "1234567" gets one at 4, then
    // at 1, giving "1,234,567". The index is signed so that it can pass below 0 and end the loop,
    // and "123" starts at 0 and gets none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string SignedText(std::int64_t value) {
    // Only the plus is added here, since IntToStr already writes the minus.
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
    return result.SizeUnit.empty() ? ShownSizeUnitLabel(result.DeviceName) : result.SizeUnit;
}

std::optional<std::string> SizeUnitNote(const ProjectResult& result) {
    const DeviceSizeUnits units = SizeUnitsOf(result.DeviceName);
    // No note is needed when both factors are one, as the shown sizes are then the compiler's own
    // figures.
    if (units.FromListing.IsOne() && units.FromCompiler.IsOne())
        return std::nullopt;
    // With 3/2, a listed size of 100 is shown as 150. The text after this case prints the
    // numerator alone, so it reads correctly only for whole factors.
    if (units.FromListing.Numerator == 3 && units.FromListing.Denominator == 2)
        return "the listing and the log count " + std::string(units.Listed) +
               ", 2 per 24-bit instruction word: sizes and the ROM figure are those times 3/2";
    return "the listing's location tables count 2-byte " + std::string(units.Listed) +
           ": sizes are those times " + std::to_string(units.FromListing.Numerator) +
           "; the log counts " + std::string(units.Compiler);
}

namespace {
// The share of the capacity used, from totals that state a capacity.
double percentUsed(const RomTotals& t) {
    // A capacity of 0 gives 0 % instead of a division by zero. CompilerShown is read unchecked, so
    // totals with a capacity must carry it too.
    return *t.Capacity == 0
               ? 0.0
               : 100.0 * static_cast<double>(*t.CompilerShown) / static_cast<double>(*t.Capacity);
}
} // namespace

std::optional<double> FillPercent(const ProjectResult& result) {
    const RomTotals t = TotalsOf(result);
    if (!t.Capacity)
        return std::nullopt;
    return percentUsed(t);
}

std::string FillText(const ProjectResult& result) {
    return FillText(result, TotalsOf(result));
}

std::string FillText(const ProjectResult& result, const RomTotals& t) {
    if (!t.Capacity) {
        const std::string log = result.LogPath.empty()
                                    ? std::string("the log")
                                    : "the log \"" + ExtractFileName(result.LogPath) + "\"";
        // A log that is there but states no capacity gets the second wording.
        return "no ROM figure: " + log +
               (result.Log == LogState::Missing ? " is missing" : " states none");
    }
    return "ROM: " + GroupDigits(*t.CompilerShown) + " of " + GroupDigits(*t.Capacity) + " " +
           UnitWords(ShownSizeUnit(result)) + " used (" + OneDecimal(percentUsed(t)) + " %)";
}

namespace {
std::string totalsText(const ProjectResult& result, const RomTotals& t) {
    std::string text = "Listing " + GroupDigits(t.Listing) + dot + "in units " +
                       GroupDigits(t.InUnits) + dot + "without unit " + GroupDigits(t.WithoutUnit) +
                       " (" + GroupDigits(t.ItemsWithoutUnit) +
                       (t.ItemsWithoutUnit == 1 ? " item)" : " items)");
    if (!t.Compiler)
        return text;
    // The compiler's figure in its own unit, beside what the listing lists in it.
    text += dot + "compiler " + GroupDigits(*t.Compiler) + " " +
            std::string(SizeUnitsOf(result.DeviceName).Compiler);
    // The larger figure comes first in each subtraction, so the unsigned difference can't wrap. A
    // compiler figure of 140 against 148 listed gives ", 8 less than the 148 listed"; equal
    // figures add nothing.
    if (*t.Compiler > t.ListedInLogUnit)
        text += " = " + GroupDigits(t.ListedInLogUnit) + " listed + " +
                GroupDigits(*t.Compiler - t.ListedInLogUnit) + " outside any routine or constant";
    else if (*t.Compiler < t.ListedInLogUnit)
        text += ", " + GroupDigits(t.ListedInLogUnit - *t.Compiler) + " less than the " +
                GroupDigits(t.ListedInLogUnit) + " listed";
    return text;
}
} // namespace

std::string TotalsText(const ProjectResult& result) {
    return TotalsText(result, TotalsOf(result));
}

std::string TotalsText(const ProjectResult& result, const RomTotals& totals) {
    std::string text = totalsText(result, totals);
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
    // A total of 0 can hide units that cancel out, such as +5 and -5, so each unit is checked as
    // well. A unit found in only one build counts as a change even at size 0.
    bool changed = diff.TotalChange() != 0;
    for (const DiffEntry& e : diff.Units)
        changed = changed || e.Change() != 0 || !e.Old || !e.New;
    if (!changed && !AnyItemChanged(before, after))
        return "no change since " + against;
    std::string text = signedGrouped(diff.TotalChange()) + " " + UnitWords(ShownSizeUnit(after)) +
                       " since " + against;
    std::string units;
    std::size_t shown = 0;
    for (const DiffEntry& e : diff.Units) {
        // Stopping at the first unchanged unit relies on the diff listing changed units ahead of
        // unchanged ones; a changed unit after it would not be named.
        if (e.Change() == 0 || shown == largestUnits)
            break;
        units += (shown++ ? ", " : "") + e.Name + " " + signedGrouped(e.Change());
    }
    // Reached with a total of 0 when, for example, one routine grew by 4 and another in the same
    // unit shrank by 4.
    if (units.empty() && diff.TotalChange() == 0)
        return text + ": sizes moved between routines and constants";
    // A changed total with no unit to name, as when largestUnits is 0, is given without a list.
    return units.empty() ? text : text + ": " + units;
}
