#pragma once

// The result of a run as reports for build pipelines: the window's two text
// reports, CSV, JSON and Markdown, and the comparison with an earlier build.

#include "project/Project.h"
#include "project/ProjectDiff.h"
#include "views/ResultTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ReportFormat { Text, Csv, Json, Markdown };

inline constexpr int ReportSchemaVersion = 1;

// The two tables as the window fills and orders them.
struct ReportTables {
    ResultTable Modules{ModuleColumns, {}};
    ResultTable Items{ItemColumns, {}};
    std::string Selection;
};

// Raises what the window's fill and ordering raise.
ReportTables BuildTables(const ProjectResult& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection);

std::string FormatReport(const ProjectResult& run, const ReportTables& tables, ReportFormat format);

std::string FormatDiff(const ProjectResult& before, const ProjectResult& after,
                       const ProjectDiff& diff, ReportFormat format);
