#pragma once

// The text format: the window's text reports without its width and row
// limits, the comparison as text tables, and one routine on its own, made
// safe for terminals and build logs.

#include "views/ReportParts.h"

#include <cstdint>
#include <string>

std::string TextFormatReport(const ProjectResult& run, const ReportTables& tables,
                             const ReportOptions& options);
std::string TextFormatDiff(const ProjectResult& before, const ProjectResult& after,
                           const ProjectDiff& diff, const ReportOptions& options,
                           const DiffView& view);
std::string TextFormatWhy(const ProjectResult& run, std::uint32_t node,
                          const ReportOptions& options);
