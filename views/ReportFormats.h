#pragma once

// The result of a run as reports for build pipelines: the window's two text
// reports, CSV, JSON, Markdown and HTML, and the comparison with an earlier
// build. Every size is in the one unit ShownSizeUnit names; the compiler's own
// figure stands beside them in its own unit, named truly.

#include "project/Project.h"
#include "project/ProjectDiff.h"
#include "views/Budgets.h"
#include "views/ResultTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ReportFormat { Text, Csv, Json, Markdown, Html };

// The text format's bytes: UTF-8, or the window's Windows-1252 as they are.
enum class TextEncoding { Utf8, Windows1252 };

// docs/json-schema.json describes this version of the JSON output.
inline constexpr int ReportSchemaVersion = 3;

// A GitHub comment holds at most 65,536 characters; the Markdown diff stays below.
inline constexpr std::size_t MarkdownLimit = 65000;

// The two tables as the window fills and orders them, without its 16-bit
// row limits.
struct ReportTables {
    ResultTable Modules{ModuleColumns, {}};
    ResultTable Items{ItemColumns, {}};
    std::string Selection;
};

// Raises what the window's fill and ordering raise, but for their row limits.
ReportTables BuildTables(const ProjectResult& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection);

// Which memory's tables the text and Markdown reports show; the JSON report
// always carries both.
enum class MemoryTables { Rom, Ram, Both };

struct ReportOptions {
    ReportFormat Format = ReportFormat::Text;
    TextEncoding Encoding = TextEncoding::Utf8;
    std::vector<BudgetCheck> Budgets;
    MemoryTables Memory = MemoryTables::Rom;
    // From the call graph (run.Calls): the entry chains and the worst case,
    // and in JSON each routine's callers, callees and retained size.
    bool Calls = false;
    // The biggest source lines, this many.
    std::optional<std::size_t> SourceLines = std::nullopt;
};

// One routine of the call graph on its own: text or Markdown.
std::string FormatWhy(const ProjectResult& run, std::uint32_t node, const ReportOptions& options);

// Which rows of a diff are shown: the rest are left out, or in Markdown folded
// into a <details> block.
struct DiffFilter {
    bool HideUnchanged = false;
    std::optional<std::size_t> Top; // per table, largest change first
    std::uint64_t MinChange = 0;    // smaller changes are left out
};

// The rows of one diff table a filter shows, and those it leaves out.
struct DiffRows {
    std::vector<const DiffEntry*> Shown;
    std::vector<const DiffEntry*> Rest; // beyond Top or below MinChange
    std::size_t HiddenUnchanged = 0;
};
DiffRows SelectDiffRows(const std::vector<DiffEntry>& entries, const DiffFilter& filter);

// The change as a share of the old size; nothing for a new entry or an old size of 0.
std::optional<double> PercentChange(const DiffEntry& entry);

std::string FormatReport(const ProjectResult& run, const ReportTables& tables,
                         const ReportOptions& options);

std::string FormatDiff(const ProjectResult& before, const ProjectResult& after,
                       const ProjectDiff& diff, const ReportOptions& options,
                       const DiffFilter& filter = {});
