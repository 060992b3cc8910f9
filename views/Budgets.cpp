/*
 * Checks measured sizes against limits and words the outcome. Add turns a limit into a number,
 * taking a percentage of the run's ROM or RAM capacity, compares the value with it and stores the
 * check. BudgetText later makes a sentence of such a check, with the option that set the limit at
 * its end.
 */
#include "Budgets.h"

#include "project/Totals.h"

#include <vector>

namespace {

// The RAM a share of it applies to: used and free as the log states them.
std::optional<std::uint64_t> ramCapacity(const ProjectResult& run) {
    // Without the free figure the capacity is unknown, and nothing is returned rather than the
    // used part alone.
    if (!run.LogRamFigure || !run.LogRamFigure->Free)
        return std::nullopt;
    return run.LogRamFigure->Used + *run.LogRamFigure->Free;
}

} // namespace

std::string BudgetStatusName(BudgetStatus status) {
    return status == BudgetStatus::Met      ? "met"
           : status == BudgetStatus::Warned ? "warned"
                                            : "exceeded";
}

std::string BudgetText(const BudgetCheck& check) {
    const bool growth = check.Subject == "growth";
    // A warning is worded like an exceeded limit: growth of 60 against 50 reads "total grew by 60,
    // more than 50".
    const bool over = check.Status != BudgetStatus::Met;
    std::string text =
        growth ? "total grew by " + std::to_string(check.Value) +
                     (over ? ", more than " : ", at most ") + std::to_string(check.Limit)
               : check.Subject + " " +
                     (check.ValueText.empty() ? std::to_string(check.Value) : check.ValueText) +
                     (check.Figure.empty() ? "" : " (" + check.Figure + ")") +
                     (over ? " exceeds " : " within ") + std::to_string(check.Limit);
    if (!check.LimitNote.empty())
        text += " (" + check.LimitNote + ")";
    return text + " (" + check.Option + ")";
}

// Multiplies digit by digit as on paper, so large capacities neither overflow nor lose precision,
// and rounds down. For 2.5 % of 49152 (digits 25, one decimal) the product is 1228800; dropping
// three digits, one for the decimal and two for the percent, leaves 1228.
std::uint64_t ShareOf(std::uint64_t capacity, const Share& share) {
    const std::string c = std::to_string(capacity);
    const std::string& d = share.Digits;
    std::vector<std::uint64_t> product(c.size() + d.size(), 0);
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = 0; j < d.size(); ++j)
            product[i + j + 1] += static_cast<std::uint64_t>((c[i] - '0') * (d[j] - '0'));
    // Slots can hold more than 9 until the carries are passed on from the right; the extra slot at
    // the front takes the last carry.
    for (std::size_t k = product.size() - 1; k > 0; --k) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    std::uint64_t value = 0; // at most capacity, as the share is at most 100
    for (std::size_t k = 0; k + share.Decimals + 2 < product.size(); ++k)
        value = value * 10 + product[k];
    return value;
}

bool BudgetChecks::Add(const std::string& option, const Amount& limit, const std::string& subject,
                       std::int64_t value, bool warnOnly, BudgetMemory memory,
                       const std::string& figure) {
    BudgetCheck check{option, subject, value, 0, {}, {}, BudgetStatus::Met, {}};
    check.Figure = figure;
    check.Limit = static_cast<std::int64_t>(limit.Size);
    if (limit.Percent) {
        const bool rom = memory == BudgetMemory::Rom;
        const auto capacity = rom ? TotalsOf(run_).Capacity : ramCapacity(run_);
        // A share of an unknown capacity cannot be checked: false is returned and no check is
        // stored.
        if (!capacity)
            return false;
        check.Limit = static_cast<std::int64_t>(ShareOf(*capacity, *limit.Percent));
        check.LimitNote =
            limit.Text + " of the " + (rom ? "capacity " : "RAM ") + std::to_string(*capacity);
    }
    // A value equal to the limit still meets it.
    if (value > check.Limit)
        check.Status = warnOnly ? BudgetStatus::Warned : BudgetStatus::Exceeded;
    checks_.push_back(std::move(check));
    return true;
}
