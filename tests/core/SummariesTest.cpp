#include "views/Summaries.h"

#include <gtest/gtest.h>

namespace {
ROMItem item(const std::string& name, const std::string& unit, std::uint32_t size,
             std::uint32_t listed) {
    ROMItem i;
    i.RoutineName = name;
    i.UnitName = unit;
    i.Size = size;
    i.ListedSize = listed;
    return i;
}

// Two units and one item without a unit, sizes shown and as listed.
ProjectResult result(const std::string& device, std::optional<RomCapacity> capacity,
                     std::uint32_t motor = 36) {
    ProjectResult r;
    r.DeviceName = device;
    r.SizeUnit = "BYTES";
    r.Capacity = capacity;
    const bool scaled = device.starts_with("P33");
    r.Analysis.Items = {item("_Motor_Run", "Motor", motor, scaled ? motor * 2 / 3 : motor),
                        item("_Sensors_Read", "Sensors", 12, scaled ? 8 : 12),
                        item("_ADC1_Get", "", 18, scaled ? 12 : 18)};
    r.Analysis.Modules = {{"Motor", motor}, {"Sensors", 12}, {"All__", motor + 12}};
    r.Analysis.TotalSize = motor + 12;
    r.Analysis.HasRoutines = true;
    return r;
}
} // namespace

TEST(Summaries, DigitGroupingAndFill) {
    EXPECT_EQ(GroupDigits(0), "0");
    EXPECT_EQ(GroupDigits(999), "999");
    EXPECT_EQ(GroupDigits(32768), "32,768");
    EXPECT_EQ(GroupDigits(1234567890), "1,234,567,890");
    EXPECT_EQ(FillText(result("P18F452", RomCapacity{222, 32546})),
              "ROM: 222 of 32,768 bytes used (0.7 %)");
    EXPECT_EQ(FillText(result("P18F452", std::nullopt)), std::nullopt);
    EXPECT_NEAR(*FillPercent(result("P18F452", RomCapacity{900, 100})), 90.0, 1e-9);
}

TEST(Summaries, TotalsReconcileWithTheCompilersFigure) {
    const struct {
        std::string device;
        std::optional<RomCapacity> capacity;
        std::string text;
    } cases[] = {
        {"P18F452", std::nullopt, "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item)"},
        {"P18F452", RomCapacity{66, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 66"},
        {"P18F452", RomCapacity{92, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 92 bytes = 66 "
         "listed + 26 outside any routine or constant"},
        {"P18F452", RomCapacity{60, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 60 bytes, 6 "
         "less than listed"},
        // Shown sizes are 3/2 of the listed ones; the log counts the listed.
        {"P33FJ32MC202", RomCapacity{556, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 556 bytes = 44 "
         "listed before the 3/2 scaling + 512 outside any routine or constant"},
        // The listing counts words, the log bytes.
        {"ATmega8", RomCapacity{196, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 196 bytes = 132 "
         "listed (words counted twice) + 64 outside any routine or constant"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TotalsText(result(c.device, c.capacity)), c.text) << c.device;
}

TEST(Summaries, ChangeSinceAnotherBuild) {
    const ProjectResult before = result("P18F452", std::nullopt);
    EXPECT_EQ(ChangeText(before, before, "the previous build"),
              "no change since the previous build");
    EXPECT_EQ(ChangeText(before, result("P18F452", std::nullopt, 100), "the previous build"),
              "+64 bytes since the previous build: Motor +64");
    EXPECT_EQ(ChangeText(result("P18F452", std::nullopt, 100), before, "Old"),
              "-64 bytes since Old: Motor -64");
    ProjectResult moved = before;
    moved.Analysis.Items.push_back(item("_Motor_Stop", "Motor", 0, 0));
    moved.Analysis.Items[0].Size -= 4;
    moved.Analysis.Items.back().Size += 4;
    EXPECT_EQ(ChangeText(before, moved, "the previous build"),
              "0 bytes since the previous build: sizes moved between routines and constants")
        << "the same total and units, but not the same items";
    ProjectResult other = result("P16F877A", std::nullopt);
    other.SizeUnit = "PROGRAM WORDS";
    EXPECT_EQ(ChangeText(before, other, "the previous build"),
              "Not compared with the previous build: the baseline is for P18F452 in BYTES, this "
              "build for P16F877A in PROGRAM WORDS");
}
