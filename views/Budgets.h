#pragma once

// Budgets: the limits a build is checked against (a size, or a share of the
// memory the log states), how it fares against each, and the words every
// report and the report tool's messages give it.

#include "project/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One budget given on the command line and how the build fares against it.
enum class BudgetStatus { Met, Warned, Exceeded };
struct BudgetCheck {
    std::string Option;  // "--max-total 90%", as given
    std::string Subject; // "total", "unit \"Motor\"", "growth"
    std::int64_t Value = 0;
    std::int64_t Limit = 0; // in the report's unit
    std::string LimitNote;  // how a share became Limit: "90% of the capacity 49152"
    std::string Figure;     // which figure Value is, where it could be one of several
    BudgetStatus Status = BudgetStatus::Met;
    std::string ValueText; // in place of Value where no number says it: "unbounded"
};
// "met", "warned" or "exceeded".
std::string BudgetStatusName(BudgetStatus status);
// "total 204 exceeds 203 (--max-total 203)".
std::string BudgetText(const BudgetCheck& check);

// A share of a capacity as given, exactly: its decimal digits and how many
// of them follow the point ("12.5" is 125 and 1). At most 100%.
struct Share {
    std::string Digits;
    std::size_t Decimals = 0;
};
// floor(capacity * share / 100), computed digit by digit: no rounding of the
// share lets 100.0000000000000000001% pass as 100%.
std::uint64_t ShareOf(std::uint64_t capacity, const Share& share);

// A budget's limit: a size, or with "%" a share of the capacity the log states.
struct Amount {
    std::uint64_t Size = 0;
    std::optional<Share> Percent;
    std::string Text; // as given
};

// What a share is taken of: ROM's capacity, or RAM's.
enum class BudgetMemory { Rom, Ram };

// The budgets checked against one build.
class BudgetChecks {
public:
    explicit BudgetChecks(const ProjectResult& run) : run_(run) {}

    // Checks value against limit; option is the option as given ("--max-unit
    // Motor=5%"). False, and nothing checked, where limit is a share and the
    // log states no capacity of memory to take it of.
    bool Add(const std::string& option, const Amount& limit, const std::string& subject,
             std::int64_t value, bool warnOnly, BudgetMemory memory = BudgetMemory::Rom,
             const std::string& figure = {});

    std::vector<BudgetCheck>& Checks() { return checks_; }

private:
    const ProjectResult& run_;
    std::vector<BudgetCheck> checks_;
};
