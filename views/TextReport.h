#pragma once

// A table as plain text: the title, a dash line, the header line, a dash
// line, one line per data row in the table's order, and a dash line, the
// columns aligned with at least two blanks between them.

#include "views/ResultTable.h"

#include <string>
#include <vector>

// The report's lines; cells[0] is the header line. Raises ERangeError (before
// anything is built) when a line could pass 251 characters (the window's
// column positions are 8-bit) or there are more than 65536 rows; with
// narrowWidths false (reports of our own, not the window's) any width and
// any number of rows goes.
std::vector<std::string> BuildTableReport(const TextTable& cells, const std::string& title,
                                          bool narrowWidths = true);

// The same report without the window's limits, appended to out with a line
// end after each line: from cells, or straight from a table's rows.
void AppendTableReport(std::string& out, const TextTable& cells, const std::string& title);
void AppendTableReport(std::string& out, const ResultTable& table, const std::string& title);

std::string ModuleReportTitle(const std::string& projectName);
std::string ItemReportTitle(const std::string& projectName, const std::string& unit);
