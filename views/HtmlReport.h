#pragma once

// The reports as one self-contained HTML page for a build job's artifacts: no
// script or style from elsewhere and nothing fetched. The totals, the fill of
// the device, sortable tables and a treemap of the units and their routines
// and constants; a comparison colours its changes.

#include "views/ReportParts.h"

#include <string>

// With options.Calls (and run.Calls) a click on a routine row shows its
// callers, callees and retained size, and the page lists the entry points'
// chains.
std::string HtmlReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options);

std::string HtmlDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view);
