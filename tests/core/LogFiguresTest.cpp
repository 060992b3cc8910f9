// The log's ROM and RAM lines read by one rule: blanks and tabs skipped, at
// most 18 digits, more digits no figure.

#include "project/LogFigures.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// Each spelling goes into both lines and is read twice, from the log file and from the bare RAM
// line, so a rule that differed between them would fail here.
TEST(LogFigures, TheRomAndRamLinesReadTheirFiguresAlike) {
    const struct {
        std::string afterColon;
        std::optional<std::uint64_t> figure;
    } cases[] = {
        {" 4028", 4028},
        {"\t4028", 4028},
        {" \t 4028", 4028},
        {"4028", 4028},
        {" 999999999999999999", 999999999999999999u}, // 18 digits
        {" 1000000000000000000", std::nullopt},       // 19: no figure, not its first 18
        {" ", std::nullopt},
        {" (47%)", std::nullopt},
        {"", std::nullopt},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.afterColon + "\"");
        const std::string rom =
            "USED ROM (bytes):" + c.afterColon + " (47%)  FREE ROM (bytes): 100 (53%)";
        const std::string ram =
            "Used RAM (bytes):" + c.afterColon + " (4%)  Free RAM (bytes): 339 (96%)";
        // The ROM text follows two numbers and the RAM text begins its line, so neither reader may
        // depend on a fixed column.
        WriteFile(dir.File("a.log"), "0 1144 " + rom + "\n" + ram + "\n");
        const LogFigures figures = ReadLogFigures(dir.File("a.log"));
        ASSERT_TRUE(figures.SizeUnit.has_value());
        // A missing figure is not a missing line: the unit in parentheses is still read, and the
        // state tells that only the number is lacking.
        EXPECT_EQ(figures.State, c.figure ? LogState::Stated : LogState::NoFigure);
        ASSERT_EQ(figures.Capacity.has_value(), c.figure.has_value());
        ASSERT_EQ(figures.Ram.has_value(), c.figure.has_value());
        ASSERT_EQ(LogRamOfLine(ram).has_value(), c.figure.has_value());
        // Capacity and Ram hold nothing without a figure, so the dereferences below must not be
        // reached.
        if (!c.figure)
            continue;
        EXPECT_EQ(figures.Capacity->Used, *c.figure);
        EXPECT_EQ(figures.Capacity->Free, 100u);
        EXPECT_EQ(figures.Ram->Used, *c.figure);
        EXPECT_EQ(figures.Ram->Free, 339u);
    }
}
