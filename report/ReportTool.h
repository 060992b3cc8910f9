#pragma once

// zelmora-report: the window's analysis and reports for build pipelines.
// Exit status: 0 done, 1 a budget exceeded, 2 bad usage, 3 the analysis failed.

#include <ostream>
#include <string>
#include <vector>

int RunReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The program: runs the tool and writes its standard output, then its
// standard error, with the system's line ends. A report that cannot be
// written to standard output whole fails with 3, as --output FILE does.
int ReportToolMain(const std::vector<std::string>& args);
