#pragma once

// RAM as the window and the report tool show it: how full the device's RAM
// is, and a report of the units and then the variables.

#include "project/Project.h"
#include "project/ProjectDiff.h"

#include <optional>
#include <string>
#include <vector>

// "RAM: 13 of 352 bytes used (3.7 %)" when the log states a free figure,
// "RAM: 13 bytes used" when only our count or the log's used figure is
// known; nothing without either.
std::optional<std::string> RamFillText(const ProjectResult& result);
std::optional<double> RamFillPercent(const ProjectResult& result);

// The used figure: ours from the Variables section, else the log's.
std::optional<std::uint64_t> RamUsed(const ProjectResult& result);

// One line on how our count relates to the compiler's, e.g. "Static RAM: 1,539
// bytes, as the compiler states" or "... the compiler states 1,541".
std::string RamFigureLine(const ProjectResult& result);

// The title, the figure line, the units' table and the variables' table.
std::vector<std::string> RamReportLines(const ProjectResult& result);

// RAM of two builds: the used figure (RamUsed of each) and the bytes of each
// unit, largest change first. A build without a Variables section has no units.
struct RamDiff {
    DiffEntry Used; // Name "RAM"; Old or New empty when that build states no RAM
    std::vector<DiffEntry> Units;
};
RamDiff DiffRam(const ProjectResult& before, const ProjectResult& after);
