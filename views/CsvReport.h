#pragma once

// The CSV format: one row per fact, its kind in the first column, for a
// spreadsheet or a script; UTF-8 with CRLF line ends (RFC 4180).

#include "views/ReportParts.h"

#include <string>

std::string CsvReport(const ProjectResult& run, const ReportTables& tables,
                      const ReportOptions& options);
std::string CsvDiff(const ProjectResult& after, const ProjectDiff& diff,
                    const ReportOptions& options, const DiffView& view);
