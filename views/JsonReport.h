#pragma once

// The JSON format: one document, described by docs/json-schema.json
// (ReportSchemaVersion); names UTF-8, absent figures null.

#include "views/ReportParts.h"

#include <string>

std::string JsonReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options);
std::string JsonDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view);
