#pragma once

// The call graph as the reports and the window show it: names as the items
// carry them, sizes in the report's unit, the entry points' deepest chains,
// the worst case against the hardware stack, one routine's callers and
// callees, and the ROM per source line. Windows-1252 bytes.

#include "project/Project.h"
#include "views/ResultTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The graph's sizes are in the listing's units; this is the one place they
// become the unit the report shows.
std::uint64_t ShownCallSize(const ProjectResult& run, std::uint64_t listed);

// A node's name as its item shows it under All__ ("Tick" for "_Tick"), a
// region's as the graph names it.
std::string CallName(const ProjectResult& run, std::uint32_t node);
// "main -> Tick -> Count", ending with "-> ..." past MaxChainShown.
std::string ChainText(const ProjectResult& run, const std::vector<std::uint32_t>& chain);
// "3", "at least 3", "unbounded (recursion)", "unknown (task switch)".
std::string DepthText(const CallDepth& depth);
// The node of a name as the reports show it or as the listing writes it.
std::optional<std::uint32_t> FindCallNode(const ProjectResult& run, const std::string& name);

// "Call depth: 5 + interrupt 3 of 8 levels"; over when the worst case does
// not fit the hardware stack (or cannot be bounded on a device that has one).
struct StackSummary {
    std::string Text;
    bool Over = false;
};
StackSummary StackSummaryOf(const ProjectResult& run);
// Whether the worst case exceeds limit levels (also when it has no bound).
bool DepthExceeds(const CallAnalysis& calls, std::uint32_t limit);

// The entry points: kind, name, depth, deepest chain.
TextTable EntryTable(const ProjectResult& run);
// The lines after the entry table: the worst case, cycles, indirect calls,
// the never-called routines with their sizes.
std::vector<std::string> CallFacts(const ProjectResult& run);
// The calls report as the text viewer and the text format show it.
std::string CallsReportText(const ProjectResult& run);

// One routine: its chains up to every entry point, its callees and callers,
// its own and retained size.
std::vector<std::string> WhyLines(const ProjectResult& run, std::uint32_t node);

// The count biggest source lines (all for nullopt): File, Line, Size, Text;
// then the four kinds without a line and the listing's sum as rows.
TextTable SourceLineTable(const ProjectResult& run, std::optional<std::size_t> count);

// The node of an item row: by its name under the selection and its address.
class RoutineRows {
public:
    RoutineRows(const ProjectResult& run, const std::string& selection);
    std::optional<std::uint32_t> NodeOf(const ResultRow& row) const;

private:
    std::unordered_map<std::string, std::uint32_t> nodes_;
};

// "Callers: interrupt, main · Callees: Count · retained 4", for a row.
std::string RoutineCallsText(const ProjectResult& run, std::uint32_t node);
