#pragma once

// The result of a run as reports for build pipelines: the window's two text
// reports, CSV, JSON and Markdown, and the comparison with an earlier build.

#include "platform/core/GridData.h"
#include "project/ProjectRun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ReportFormat { Text, Csv, Json, Markdown };

inline constexpr int ReportSchemaVersion = 1;

// The two grids as the window fills and orders them.
struct ReportTables {
    TStringGridData Modules{2, 1};
    TStringGridData Items{5, 1};
    std::string Selection;
};

// Raises what the window's fill and ordering raise.
ReportTables BuildTables(const ProjectRun& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection);

std::string FormatReport(const ProjectRun& run, const ReportTables& tables, ReportFormat format);

// One unit, or one routine or constant, in two builds.
struct DiffEntry {
    std::string Name;
    std::string Unit; // items only
    std::string Type; // items only: "R" or "C"
    std::optional<std::uint64_t> Old;
    std::optional<std::uint64_t> New;
    std::int64_t Change() const {
        return static_cast<std::int64_t>(New.value_or(0)) -
               static_cast<std::int64_t>(Old.value_or(0));
    }
    std::string Status() const { return !Old ? "new" : (!New ? "removed" : ""); }
};

struct ProjectDiff {
    std::uint64_t OldTotal = 0;
    std::uint64_t NewTotal = 0;
    std::vector<DiffEntry> Units; // largest change first
    std::vector<DiffEntry> Items;
    std::int64_t TotalChange() const {
        return static_cast<std::int64_t>(NewTotal) - static_cast<std::int64_t>(OldTotal);
    }
};

ProjectDiff DiffProjects(const ProjectRun& before, const ProjectRun& after);

std::string FormatDiff(const ProjectRun& before, const ProjectRun& after, const ProjectDiff& diff,
                       ReportFormat format);
