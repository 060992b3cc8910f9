#pragma once

// A grid as a plain-text table: the title, a dash line, the header line, a
// dash line, one line per data row in the grid's order, and a dash line, the
// columns aligned with at least two blanks between them.

#include "platform/core/GridData.h"

#include <string>
#include <vector>

// The report's lines. Raises ERangeError (before anything is built) when a
// line could pass 251 characters or the grid has more than 65536 rows; with
// narrowWidths false (reports of our own, not the window's) any width goes.
std::vector<std::string> BuildTableReport(const TStringGridData& grid, const std::string& title,
                                          bool narrowWidths = true);

std::string ModuleReportTitle(const std::string& projectName);
std::string ItemReportTitle(const std::string& projectName, const std::string& unit);
