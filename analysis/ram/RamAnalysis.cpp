// RAM's run: the rows, the routines' units, the code scan, each name's
// unit, the overlays, and the bytes counted as the family counts them.

#include "RamAnalysis.h"

#include "analysis/ListingAnalysis.h"
#include "analysis/ram/CodeScan.h"
#include "analysis/ram/RamParts.h"

#include <algorithm>

using namespace ram;

RamResult AnalyzeRam(const TStringList& lines, std::string_view deviceName,
                     std::string_view sourceExt, const ROMItems& romItems,
                     const std::function<void()>& pump,
                     const std::vector<std::uint32_t>* sectionMarks) {
    RamResult result;
    result.Family = FamilyOf(deviceName);
    const SectionBounds section = sectionMarks ? FindSection(lines, VariablesHeader, *sectionMarks)
                                               : FindSection(lines, VariablesHeader, pump);
    if (!section.Found())
        return result;
    result.HasSection = true;
    const std::size_t count = static_cast<std::size_t>(lines.Count());

    std::vector<Row> rows = readRows(lines, section, pump);
    NameMap<std::size_t> names; // name -> its number among the distinct names
    std::vector<std::size_t> nameOf;
    // Rows with the same name share a number, so the names a, b, a give 0, 1, 0 and are placed
    // once.
    for (const Row& row : rows)
        nameOf.push_back(names.try_emplace(row.name, names.size()).first->second);

    UnitTable units;
    const RoutineIndex routines(romItems, units, pump);
    if (pump)
        pump();
    // The scan keeps views of the keys in names, so names must outlive it and stay unchanged. Its
    // unit numbers are those the routine index took from units, which placeNames turns back into
    // names.
    CodeScan scan(names, routines, sourceExt);
    scan.Lines(lines, std::min<std::size_t>(section.First - 3, count), pump);
    const std::vector<Placed> placed =
        placeNames(names, routines, units, scan.SourceUnits(), scan.Initializers(), scan.UsageOf());

    if (pump)
        pump();
    const RamRules& ram = RulesOf(result.Family).ram;
    result.Variables.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Row& row = rows[r];
        RamVariable& v = result.Variables.emplace_back();
        v.Address = row.address;
        v.AddressText = std::move(row.addressText);
        v.Size = row.size;
        // A zero-size row is tested as one byte, since an empty range would hold no RAM and make
        // every bit a register.
        v.Register = (ram.eightBit && isWorkRegister(row.name)) ||
                     ram.bytes(row.address, std::uint64_t{row.address} +
                                                std::max<std::uint32_t>(row.size, 1)) == 0;
        const Placed& p = placed[nameOf[r]];
        v.Unit = p.unit;
        v.Function = p.function;
        v.Rule = p.rule;
        // Moved last, because the work register test above still reads the name.
        v.Name = std::move(row.name);
    }
    // Needs the Register flags and the rows in address order, which its binary search relies on.
    // It must come before countBytes, which would otherwise credit overlaid bytes to the units
    // they had before.
    placeOverlays(result.Variables);
    countBytes(result);
    return result;
}
