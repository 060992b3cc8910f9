#pragma once

// What the report formats share: a build's facts, the rows and lines of a
// comparison, and the small texts every format writes the same way.
// Windows-1252 bytes; each format escapes them its own way (Escaping.h).

#include "project/Totals.h"
#include "views/RamReport.h"
#include "views/ReportFormats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Each line with a line end after it.
std::string JoinLines(const std::vector<std::string>& lines);
// A size, or nothing for an absent one.
std::string OptionalText(const std::optional<std::uint64_t>& value);
// "+2.5%", "-1.0%", "0.0%"; nothing for nothing.
std::string PercentText(const std::optional<double>& value);
// "R", "C", or nothing for a unit.
std::string TypeText(char type);

// What a build is: its device, the unit of its sizes and why, its totals and
// the log's figures.
std::vector<std::string> BuildFacts(const ProjectResult& run, const RomTotals& totals);
std::vector<std::string> BuildFacts(const ProjectResult& run);
// The unit rows without "All__", in the table's order.
std::vector<const ResultRow*> UnitRows(const ReportTables& tables);
std::string SourceLinesTitle(const ProjectResult& run);

// A comparison as the formats show it: the rows a filter keeps, the items
// without a unit as a row of the unit table, and RAM.
struct DiffView {
    DiffRows Units;
    DiffRows Items;
    std::optional<DiffEntry> WithoutUnit;
    std::optional<std::string> Incomparable;
    RamDiff Ram;
    DiffRows RamUnits; // into Ram.Units
};
DiffView DiffViewOf(const ProjectResult& before, const ProjectResult& after,
                    const ProjectDiff& diff, const DiffFilter& filter);

// The listings' totals as an entry named "Listing".
DiffEntry TotalEntry(const ProjectDiff& diff);
// Whether either build states its RAM, by our count or the log's.
bool HasRam(const DiffView& view);

// The unit and item tables of a comparison: headers, and cells of an entry.
extern const std::vector<std::string> UnitDiffHeaders;
extern const std::vector<std::string> ItemDiffHeaders;
std::vector<std::string> UnitDiffCells(const DiffEntry& e);
std::vector<std::string> ItemDiffCells(const DiffEntry& e);

// ' of project "New" against "Old"'.
std::string AgainstText(const ProjectResult& before, const ProjectResult& after);
// 'Total of project "New" against "Old": 200 -> 222 (+22, +11.0%)'.
std::string TotalLine(const ProjectResult& before, const ProjectResult& after,
                      const ProjectDiff& diff);
// The same for RAM; "not stated" for a build without a RAM figure.
std::string RamLine(const ProjectResult& before, const ProjectResult& after, const DiffView& view);
// The two builds' devices and units, said once when they agree.
std::vector<std::string> DiffFacts(const ProjectResult& before, const ProjectResult& after,
                                   const DiffView& view);
