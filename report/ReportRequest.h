#pragma once

// What zelmora-report is asked to do: its command line read, and checked as
// far as it can be before anything is analyzed, into one request.

#include "project/Project.h"
#include "report/ToolCommon.h"
#include "views/ReportFormats.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

// One budget as the command line gives it.
struct GivenBudget {
    std::string Option; // "--max-unit"
    std::string Given;  // its value as given: "Motor=90%"
    std::string Unit;   // the unit a unit budget limits, in our bytes
    Amount Limit;
    bool WarnOnly = false;
};

// --max-depth: a number of levels, or nothing for the hardware stack's.
struct DepthBudget {
    std::string Given;
    std::optional<std::uint64_t> Levels;
};

// Every budget given, each kind in the order it is checked and reported.
struct RequestBudgets {
    std::vector<GivenBudget> Total;    // --max-total, --warn-total
    std::vector<GivenBudget> Units;    // --max-unit, then --warn-unit
    std::vector<GivenBudget> Ram;      // --max-ram, --warn-ram
    std::vector<GivenBudget> RamUnits; // --max-ram-unit, then --warn-ram-unit
    std::vector<GivenBudget> Growth;   // --max-growth, --warn-growth
    std::optional<DepthBudget> Depth;

    bool AnyRam() const { return !Ram.empty() || !RamUnits.empty(); }
    // Any budget on sizes, which a listing cut short cannot pass (the call
    // depth is none).
    bool AnyOnSizes() const {
        return !Total.empty() || !Units.empty() || AnyRam() || !Growth.empty();
    }
};

struct ReportRequest {
    std::string Project;
    std::string Baseline; // empty: a report of one build, else a comparison
    std::string Output;   // empty or "-": standard output
    std::string Unit;     // the selected unit, in our bytes
    std::uint8_t ModuleOrder = 0;
    std::uint8_t ItemOrder = 0;
    std::optional<std::string> Why; // one routine on its own
    bool AllowDeviceChange = false;
    ReportOptions Report; // all but the budgets' outcome
    DiffFilter Filter;
    RequestBudgets Budgets;
    // What the run analyzes besides ROM: only what the output or a budget needs.
    RunRam Ram = RunRam::Skip;
    RunCalls Calls = RunCalls::Skip;
};

// The command line read and checked. Help, the version and a command line
// that does not parse end the run here, their text written to out or err:
// the exit status is returned instead. Throws UsageError for options that
// contradict each other or that the mode would ignore, bad numbers and
// budgets, and an --output that is one of the run's inputs.
std::variant<ReportRequest, Exit> ReadRequest(const std::vector<std::string>& args,
                                              std::ostream& out, std::ostream& err);
