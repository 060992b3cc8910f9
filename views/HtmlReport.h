#pragma once

// The reports as one self-contained HTML page for a build job's artifacts: no
// script or style from elsewhere and nothing fetched. The totals, the fill of
// the device, sortable tables and a treemap of the units and their routines
// and constants; a comparison colours its changes.

#include "views/ReportFormats.h"

#include <optional>
#include <string>
#include <vector>

// With calls (and run.Calls) a click on a routine row shows its callers,
// callees and retained size, and the page lists the entry points' chains.
std::string HtmlReport(const ProjectResult& run, const ReportTables& tables,
                       const std::vector<BudgetCheck>& budgets, bool calls = false);

std::string HtmlDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const std::vector<BudgetCheck>& budgets,
                     const DiffRows& units, const DiffRows& items,
                     const std::optional<DiffEntry>& withoutUnit);
