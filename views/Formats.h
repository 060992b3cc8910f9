#pragma once

// Each format's report of one build and comparison of two, a file each;
// ReportFormats picks one. Every format writes the same facts from the same
// rows (ReportParts.h) and escapes names its own way (Escaping.h).

#include "views/ReportParts.h"

#include <cstdint>
#include <string>

// Text (TextFormat.cpp): the window's text reports without its width and row
// limits, the comparison as text tables, and one routine on its own, made
// safe for terminals and build logs.
std::string TextFormatReport(const ProjectResult& run, const ReportTables& tables,
                             const ReportOptions& options);
std::string TextFormatDiff(const ProjectResult& before, const ProjectResult& after,
                           const ProjectDiff& diff, const ReportOptions& options,
                           const DiffView& view);
std::string TextFormatWhy(const ProjectResult& run, std::uint32_t node,
                          const ReportOptions& options);

// CSV (CsvReport.cpp): one row per fact, its kind in the first column, for a
// spreadsheet or a script; UTF-8 with CRLF line ends (RFC 4180).
std::string CsvReport(const ProjectResult& run, const ReportTables& tables,
                      const ReportOptions& options);
std::string CsvDiff(const ProjectResult& after, const ProjectDiff& diff,
                    const ReportOptions& options, const DiffView& view);

// JSON (JsonReport.cpp): one document, described by docs/json-schema.json
// (ReportSchemaVersion); names UTF-8, absent figures null.
std::string JsonReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options);
std::string JsonDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view);

// Markdown (MarkdownReport.cpp), for a pull request's comment: the summary
// first, then tables in which no name is markup; a comparison stays below the
// size of a comment (MarkdownLimit).
std::string MarkdownReport(const ProjectResult& run, const ReportTables& tables,
                           const ReportOptions& options);
std::string MarkdownDiff(const ProjectResult& before, const ProjectResult& after,
                         const ProjectDiff& diff, const ReportOptions& options,
                         const DiffView& view);
std::string MarkdownWhy(const ProjectResult& run, std::uint32_t node);

// HTML (HtmlReport.cpp): one self-contained page for a build job's
// artifacts, no script or style from elsewhere and nothing fetched. The
// totals, the fill of the device, sortable tables and a treemap of the units
// and their routines and constants; a comparison colours its changes. With
// options.Calls (and run.Calls) a click on a routine row shows its callers,
// callees and retained size, and the page lists the entry points' chains.
std::string HtmlReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options);
std::string HtmlDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view);
