/*
 * Turns each budget of a request into a check of one measured figure against its limit.
 * CheckBudgets works through the kinds in a fixed order, total, units, RAM, growth and depth, and
 * hands the RAM and depth budgets to helpers that share one Checks collector. An exceeded limit is
 * a result in the returned list, whereas a budget that cannot be measured throws and ends the
 * whole check. The caller must have run the RAM and call analyses, and the comparison, for the
 * kinds of budget it passes.
 */
#include "BudgetChecking.h"

#include "analysis/ListingAnalysis.h"
#include "project/Totals.h"
#include "views/CallReport.h"

#include <algorithm>
#include <map>

namespace {

// The checks so far; a share the log states no capacity for is bad usage.
class Checks {
public:
    explicit Checks(const ProjectResult& run) : checks_(run) {}

    void Add(const GivenBudget& budget, const std::string& subject, std::int64_t value,
             BudgetMemory memory = BudgetMemory::Rom, const std::string& figure = {}) {
        // Gives the budget as the user typed it, such as "--max-total 90%", for the check and for
        // the error message alike.
        const std::string option = budget.Option + " " + budget.Given;
        if (!checks_.Add(option, budget.Limit, subject, value, budget.WarnOnly, memory, figure))
            throw UsageError{option + (memory == BudgetMemory::Rom
                                           ? " needs the capacity, and the log states no free ROM"
                                           : " needs the RAM's size, and the log states no free "
                                             "RAM")};
    }

    // A reference, not a copy: checkDepth edits the last check through it, and CheckBudgets moves
    // the list out at the end.
    std::vector<BudgetCheck>& Done() { return checks_.Checks(); }

private:
    BudgetChecks checks_;
};

std::string noSuchUnit(const GivenBudget& budget, const std::vector<std::string>& names) {
    return budget.Option + " names no unit of the project: " + InQuotes(budget.Unit) +
           ClosestNames(budget.Unit, names);
}

void checkRam(Checks& checks, const RequestBudgets& budgets, const ProjectResult& run,
              const std::vector<std::string>& unitNames) {
    // A RAM budget without the variables to count must not pass a gate.
    if (!run.RamError.empty())
        throw Failure{"listing " + InQuotes(run.ListFileName) + ": " + run.RamError};
    if (!run.Ram.HasSection)
        throw Failure{"listing " + InQuotes(run.ListFileName) + " has no variables section (" +
                      std::string(VariablesHeader) + "), which a RAM budget needs"};
    for (const GivenBudget& b : budgets.Ram)
        checks.Add(b, "RAM", static_cast<std::int64_t>(run.Ram.Used), BudgetMemory::Ram);
    // A unit of the project, or a pseudo-unit, that holds no RAM is met at 0.
    std::vector<std::string> ramUnitNames = unitNames;
    for (std::string_view pseudo : {SharedUnit, ReservedUnit})
        ramUnitNames.emplace_back(pseudo);
    // Units known only from the variables are added, so a budget may name them and a misspelt name
    // is matched against them too.
    for (const RamUnit& u : run.Ram.Units)
        if (std::find(ramUnitNames.begin(), ramUnitNames.end(), u.Name) == ramUnitNames.end())
            ramUnitNames.push_back(u.Name);
    for (const GivenBudget& b : budgets.RamUnits) {
        auto found = std::find_if(run.Ram.Units.begin(), run.Ram.Units.end(),
                                  [&](const RamUnit& u) { return u.Name == b.Unit; });
        if (found == run.Ram.Units.end() &&
            std::find(ramUnitNames.begin(), ramUnitNames.end(), b.Unit) == ramUnitNames.end())
            throw UsageError{noSuchUnit(b, ramUnitNames)};
        const std::uint64_t size = found == run.Ram.Units.end() ? 0 : found->Size;
        checks.Add(b, "RAM of unit " + InQuotes(b.Unit), static_cast<std::int64_t>(size),
                   BudgetMemory::Ram);
    }
}

void checkDepth(Checks& checks, const DepthBudget& depth, const ProjectResult& run) {
    // Calls must be set here; ReadRequest asks for the call analysis whenever --max-depth is
    // given.
    const CallAnalysis& graph = *run.Calls;
    if (!depth.Levels && !graph.HardwareStack)
        throw UsageError{"--max-depth hw: the device " + InQuotes(run.DeviceName) +
                         " keeps its return addresses on a software stack; give a "
                         "number of levels"};
    // The final 0 is never the limit, because hw without a hardware stack has been refused just
    // above.
    const std::uint64_t limit = depth.Levels.value_or(graph.HardwareStack.value_or(0));
    const CallDepth worst = graph.WorstCase();
    checks.Add({"--max-depth", depth.Given, {}, {limit, {}, depth.Given}, false}, "call depth",
               worst.Levels);
    // Valid only until another check is added, since the vector may then move its elements.
    BudgetCheck& check = checks.Done().back();
    // A depth that is not an exact number is shown as text, as the bare level count would look
    // exact.
    if (worst.Unbounded || worst.Unknown || worst.AtLeast)
        check.ValueText = DepthText(worst);
    if (!depth.Levels)
        check.LimitNote = "the hardware stack of " + std::to_string(limit) + " levels";
    // DepthExceeds has the last word and can only turn the status to exceeded. The limit is
    // capped, not cut, to 32 bits: 5000000000 becomes 4294967295, where a plain cast would leave
    // 705032704 and a far stricter limit.
    if (DepthExceeds(graph, static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, UINT32_MAX))))
        check.Status = BudgetStatus::Exceeded;
}

} // namespace

std::vector<std::string> UnitNamesOf(const ProjectResult& run) {
    std::vector<std::string> names;
    for (const ModuleItem& m : run.Analysis.Modules)
        names.push_back(m.Name);
    // Added even when each item has a unit, so a budget for it is accepted and measured as 0.
    names.emplace_back(NoUnit);
    return names;
}

std::vector<BudgetCheck> CheckBudgets(const RequestBudgets& budgets, const ProjectResult& run,
                                      const ProjectDiff* diff) {
    Checks checks(run);
    const RomTotals totals = TotalsOf(run);
    // The ROM used the fill line prints: the compiler's figure when the log
    // states it, else what the listing lists.
    const auto total = static_cast<std::int64_t>(totals.CompilerShown.value_or(totals.Listing));
    const std::string totalFigure =
        totals.CompilerShown ? "ROM used as the compiler states it" : "the listing's total";
    for (const GivenBudget& b : budgets.Total)
        checks.Add(b, "total", total, BudgetMemory::Rom, totalFigure);

    std::map<std::string, std::uint64_t> unitSizes;
    for (const ModuleItem& m : run.Analysis.Modules)
        unitSizes[m.Name] = m.Size;
    // The same extra name as in UnitNamesOf; the two must agree, or a name would be suggested and
    // then refused.
    unitSizes[std::string(NoUnit)] = totals.WithoutUnit;
    const std::vector<std::string> unitNames = UnitNamesOf(run);
    for (const GivenBudget& b : budgets.Units) {
        auto found = unitSizes.find(b.Unit);
        if (found == unitSizes.end())
            throw UsageError{noSuchUnit(b, unitNames)};
        checks.Add(b, "unit " + InQuotes(b.Unit), static_cast<std::int64_t>(found->second));
    }
    if (budgets.AnyRam())
        checkRam(checks, budgets, run, unitNames);
    for (const GivenBudget& b : budgets.Growth)
        checks.Add(b, "growth", diff->TotalChange());
    if (budgets.Depth)
        checkDepth(checks, *budgets.Depth, run);
    // Done returns a reference, so without the move the whole list would be copied.
    return std::move(checks.Done());
}
