#pragma once

// The Markdown format, for a pull request's comment: the summary first, then
// tables in which no name is markup; a comparison stays below the size of a
// comment (MarkdownLimit).

#include "views/ReportParts.h"

#include <cstdint>
#include <string>

std::string MarkdownReport(const ProjectResult& run, const ReportTables& tables,
                           const ReportOptions& options);
std::string MarkdownDiff(const ProjectResult& before, const ProjectResult& after,
                         const ProjectDiff& diff, const ReportOptions& options,
                         const DiffView& view);
std::string MarkdownWhy(const ProjectResult& run, std::uint32_t node);
