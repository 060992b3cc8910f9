/*
 * Checks the arithmetic, the verdicts and the wording of size budgets. A share of a capacity is
 * worked out exactly and rounded down; then limits given as sizes or as shares go through one
 * BudgetChecks, whose results are read back by position and turned into text. The order matters in
 * the second test, where the run is changed after the checker was built on it and a later check
 * depends on that change.
 */
#include "views/Budgets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

TEST(Budgets, SharesAreExactToTheLastDigit) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t Capacity;
        // The digits, and how many of them stand after the point: "125" with 1 is 12.5%, which of
        // 49152 is 6144.
        Share Percent;
        std::uint64_t Limit;
    };
    const std::vector<Case> cases = {
        {49152, {"90", 0}, 44236}, // 44236.8, rounded down
        {49152, {"125", 1}, 6144},
        {3, {"333", 1}, 0},
        {1000, {"0", 0}, 0},
        {0, {"50", 0}, 0},
        {7, {"100", 0}, 7},
        {most, {"100", 0}, most},
        // 99.9999999999999999999% of the largest capacity: a double would say all of it.
        {most, {"999999999999999999999", 19}, most - 1},
        {200, {"0050", 2}, 1}, // "00.50"
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareOf(c.Capacity, c.Percent), c.Limit)
            << c.Capacity << " " << c.Percent.Digits << "/" << c.Percent.Decimals;
}

TEST(Budgets, ChecksAgainstSizesAndShares) {
    ProjectResult run;
    run.Capacity = RomCapacity{300, 700};
    run.Log = LogState::Stated;
    BudgetChecks checks(run);
    // A value equal to its limit meets it. Add returns true for the exceeded and the warned limit
    // too, so its result tells whether the check could be made, not how it ended.
    EXPECT_TRUE(checks.Add("--max-total 100", {100, {}, "100"}, "total", 100, false));
    EXPECT_TRUE(checks.Add("--max-total 99", {99, {}, "99"}, "total", 100, false));
    EXPECT_TRUE(checks.Add("--warn-total 99", {99, {}, "99"}, "total", 100, true));
    EXPECT_TRUE(checks.Add("--max-total 10%", {0, Share{"10", 0}, "10%"}, "total", 100, false,
                           BudgetMemory::Rom, "the listing's total"));
    // RAM's size is the log's, which this one does not state.
    EXPECT_FALSE(checks.Add("--max-ram 10%", {0, Share{"10", 0}, "10%"}, "RAM", 1, false,
                            BudgetMemory::Ram));
    // Four, not five: the refused RAM check leaves no entry.
    const std::vector<BudgetCheck>& done = checks.Checks();
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[0].Status, BudgetStatus::Met);
    EXPECT_EQ(done[1].Status, BudgetStatus::Exceeded);
    EXPECT_EQ(done[2].Status, BudgetStatus::Warned);
    EXPECT_EQ(BudgetText(done[0]), "total 100 within 100 (--max-total 100)");
    EXPECT_EQ(BudgetText(done[3]), "total 100 (the listing's total) within 100 (10% of the "
                                   "capacity 1000) (--max-total 10%)");

    // The same checker now finds a RAM size, 40 + 60 = 100, so 10% allows 10 and 11 exceeds it.
    run.LogRamFigure = LogRam{"Used RAM", 40, 60, "Free RAM"};
    EXPECT_TRUE(checks.Add("--max-ram 10%", {0, Share{"10", 0}, "10%"}, "RAM", 11, false,
                           BudgetMemory::Ram));
    EXPECT_EQ(BudgetText(checks.Checks().back()),
              "RAM 11 exceeds 10 (10% of the RAM 100) (--max-ram 10%)");

    BudgetCheck growth{"--max-growth 4", "growth", 5, 4, {}, {}, BudgetStatus::Exceeded, {}};
    EXPECT_EQ(BudgetText(growth), "total grew by 5, more than 4 (--max-growth 4)");
    growth.Status = BudgetStatus::Met;
    growth.Value = 4;
    EXPECT_EQ(BudgetText(growth), "total grew by 4, at most 4 (--max-growth 4)");
    // The value 0 does not show in the text: the last field's words take its place.
    BudgetCheck depth{
        "--max-depth hw",       "call depth",           0, 8, "the hardware stack of 8 levels", {},
        BudgetStatus::Exceeded, "unbounded (recursion)"};
    EXPECT_EQ(BudgetText(depth), "call depth unbounded (recursion) exceeds 8 (the hardware stack "
                                 "of 8 levels) (--max-depth hw)");
    EXPECT_EQ(BudgetStatusName(BudgetStatus::Warned), "warned");
}
