/*
 * Turns the RAM part of a run into a used figure, a fill text, a report and a comparison. Two
 * sources feed it: the count from the listing's variables and the figures the log states. RamUsed
 * picks one of them, and the fill functions and DiffRam go through it, so they agree on the
 * figure. RamFigureLine instead sets the two sources side by side, and RamReportLines puts that
 * line above its tables.
 */
#include "RamReport.h"

#include "views/Summaries.h"
#include "views/TextReport.h"

#include <map>

std::optional<std::uint64_t> RamUsed(const ProjectResult& result) {
    if (result.Ram.HasSection)
        return result.Ram.Used;
    if (result.LogRamFigure)
        return result.LogRamFigure->Used;
    return std::nullopt;
}

std::optional<double> RamFillPercent(const ProjectResult& result) {
    const std::optional<std::uint64_t> used = RamUsed(result);
    if (!used || !result.LogRamFigure || !result.LogRamFigure->Free)
        return std::nullopt;
    // The log's two figures make up the whole, even when used is our own count. Used 13 of a whole
    // of 352 gives 100 * 13 / 352, about 3.7; a whole of 0 gives 0 and no division.
    const std::uint64_t all = result.LogRamFigure->Used + *result.LogRamFigure->Free;
    return all == 0 ? 0.0 : 100.0 * static_cast<double>(*used) / static_cast<double>(all);
}

std::optional<std::string> RamFillText(const ProjectResult& result) {
    const std::optional<std::uint64_t> used = RamUsed(result);
    if (!used)
        return std::nullopt;
    // A percent exists only when the log states both Used and Free, so both can be dereferenced
    // here.
    if (const std::optional<double> percent = RamFillPercent(result))
        return "RAM: " + GroupDigits(*used) + " of " +
               GroupDigits(result.LogRamFigure->Used + *result.LogRamFigure->Free) +
               " bytes used (" + OneDecimal(*percent) + " %)";
    return "RAM: " + GroupDigits(*used) + " bytes used";
}

std::string RamFigureLine(const ProjectResult& result) {
    const RamResult& ram = result.Ram;
    const std::string name(result.LogRamFigure ? result.LogRamFigure->Label
                                               : std::string(RamFigureName(ram.Family)));
    if (!ram.HasSection)
        return result.LogRamFigure
                   ? name + ": " + GroupDigits(result.LogRamFigure->Used) +
                         " bytes, as the compiler states (the listing lists no variables)"
                   : "The listing lists no variables.";
    std::string line = name + ": " + GroupDigits(ram.Used) + " bytes";
    if (ram.Reserved)
        line += " (" + GroupDigits(ram.Reserved) + " of them reserved by a debug build)";
    // With our count at 1,539 the line ends in one of three ways: the log has no figure, it has
    // 1,539 too, or it has another one, such as 1,541.
    if (!result.LogRamFigure)
        return line + "; the log states no RAM figure";
    if (result.LogRamFigure->Used == ram.Used)
        return line + ", as the compiler states";
    return line + "; the compiler states " + GroupDigits(result.LogRamFigure->Used);
}

std::vector<std::string> RamReportLines(const ProjectResult& result) {
    std::vector<std::string> lines = {"RAM of project \"" + result.ProjectName + "\"",
                                      RamFigureLine(result)};
    if (!result.RamError.empty())
        lines.push_back(result.RamError);
    // Ends the report before the tables, which would hold nothing but their headers.
    if (!result.Ram.HasSection)
        return lines;
    TextTable units{{"Unit", "Bytes"}};
    for (const RamUnit& unit : result.Ram.Units)
        units.push_back({unit.Name, std::to_string(unit.Size)});
    TextTable variables{{"Name", "Address", "Size", "Unit", "Function"}};
    for (const RamVariable& v : result.Ram.Variables)
        variables.push_back({v.Name, v.AddressText, std::to_string(v.Size),
                             v.Register ? std::string("(register)") : v.Unit, v.Function});
    lines.emplace_back();
    // The returned vector lives until the loop ends, so its lines can be moved out instead of
    // copied.
    for (std::string& line : BuildTableReport(units, "Units", false))
        lines.push_back(std::move(line));
    lines.emplace_back();
    for (std::string& line : BuildTableReport(variables, "Variables", false))
        lines.push_back(std::move(line));
    return lines;
}

RamDiff DiffRam(const ProjectResult& before, const ProjectResult& after) {
    RamDiff diff;
    diff.Used.Name = "RAM";
    // Each side is resolved by itself, so one may be our count and the other the log's figure.
    diff.Used.Old = RamUsed(before);
    diff.Used.New = RamUsed(after);
    // Keyed by name so that a unit found in both builds becomes one entry: 10 bytes before and 14
    // after give Old 10 and New 14. A unit of one build alone leaves the other side unset.
    std::map<std::string, DiffEntry> units;
    for (const auto& [run, isNew] : {std::pair{&before, false}, std::pair{&after, true}})
        for (const RamUnit& unit : run->Ram.Units) {
            DiffEntry& e = units[unit.Name];
            e.Name = unit.Name;
            (isNew ? e.New : e.Old) = unit.Size;
        }
    for (auto& [name, e] : units)
        diff.Units.push_back(std::move(e));
    SortByChange(diff.Units);
    return diff;
}
