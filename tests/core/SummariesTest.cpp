/*
 * Checks the summary texts for ROM use: grouped digits, the fill line, the totals line and the
 * change since another build. The helpers build a small project of three items, two in units and
 * one without, whose sizes are scaled from the listing's unit to the device's shown unit. Each
 * test varies the device, the compiler's figure or one item's size and compares the whole
 * sentence, so the conversions and the wording are checked together.
 */
#include "views/Summaries.h"

#include <gtest/gtest.h>

namespace {
// An item as the analysis gives it: listed in the listing's unit, shown in the device's.
ROMItem item(const std::string& device, const std::string& name, const std::string& unit,
             std::uint32_t listed) {
    ROMItem i;
    i.RoutineName = name;
    i.UnitName = unit;
    i.ListedSize = listed;
    // Each item is scaled by itself from its listed size: a listed 24 stays 24 for P18F452,
    // becomes 48 for ATmega16 and 36 for P24FJ64GA002.
    i.Size = ShownSize(listed, ListingToShownScale(device));
    return i;
}

// Two units and one item without a unit, as listed.
ProjectResult result(const std::string& device, std::optional<RomCapacity> capacity,
                     std::uint32_t motor = 24) {
    ProjectResult r;
    r.DeviceName = device;
    r.SizeUnit = ShownSizeUnitLabel(device);
    r.Capacity = capacity;
    r.Log = capacity ? LogState::Stated : LogState::Missing;
    r.Analysis.Items = {item(device, "_Motor_Run", "Motor", motor),
                        item(device, "_Sensors_Read", "Sensors", 8),
                        item(device, "_ADC1_Get", "", 12)};
    // The unit sizes are read back from the items, so they are already in the shown unit and must
    // not be scaled again.
    const std::uint32_t motorSize = r.Analysis.Items[0].Size;
    const std::uint32_t sensorsSize = r.Analysis.Items[1].Size;
    r.Analysis.Modules = {
        {"Motor", motorSize}, {"Sensors", sensorsSize}, {"All__", motorSize + sensorsSize}};
    // The item without a unit is left out here as in "All__": the default P18F452 project has 24 +
    // 8 = 32 in units, while its listing sums to 44.
    r.Analysis.TotalSize = motorSize + sensorsSize;
    r.Analysis.HasRoutines = true;
    return r;
}
} // namespace

TEST(Summaries, DigitGrouping) {
    EXPECT_EQ(GroupDigits(0), "0");
    EXPECT_EQ(GroupDigits(999), "999");
    EXPECT_EQ(GroupDigits(32768), "32,768");
    EXPECT_EQ(GroupDigits(1234567890), "1,234,567,890");
}

// One unit per device family, the same for the sizes, the label and the fill:
// the log's figures convert as the listing's do.
TEST(Summaries, OneShownUnitPerDevice) {
    const struct {
        std::string device;
        std::string label;
        std::uint32_t listed, shown; // a size of 24 in the listing
        // Holds the used figure, then the free one, and the capacity is their sum: 222 + 32546 =
        // 32768. For P33FJ256GP710A both are scaled by 3/2, so 17098 becomes 25,647 and the sum
        // 175104 becomes 262,656. A half is dropped: 57 units are 85.5 bytes and show as 85.
        RomCapacity log;
        std::string fill;
    } cases[] = {
        {"P18F452", "BYTES", 24, 24, {222, 32546}, "ROM: 222 of 32,768 bytes used (0.7 %)"},
        {"P32MX460F512L", "BYTES", 24, 24, {80, 524208}, "ROM: 80 of 524,288 bytes used (0.0 %)"},
        {"STM32F407VG", "BYTES", 24, 24, {78, 1048498}, "ROM: 78 of 1,048,576 bytes used (0.0 %)"},
        {"P16F887", "WORDS", 24, 24, {50, 8142}, "ROM: 50 of 8,192 words used (0.6 %)"},
        {"P12F683", "WORDS", 24, 24, {7, 2041}, "ROM: 7 of 2,048 words used (0.3 %)"},
        {"P10F200", "WORDS", 24, 24, {7, 249}, "ROM: 7 of 256 words used (2.7 %)"},
        // Words of 2 bytes in the location tables, bytes in the log.
        {"ATmega16", "BYTES", 24, 48, {7016, 9368}, "ROM: 7,016 of 16,384 bytes used (42.8 %)"},
        // Program-address units in both: 3 bytes per 2 units.
        {"P33FJ256GP710A",
         "BYTES",
         24,
         36,
         {17098, 158006},
         "ROM: 25,647 of 262,656 bytes used (9.8 %)"},
        {"P24FJ64GA002", "BYTES", 24, 36, {57, 65479}, "ROM: 85 of 98,304 bytes used (0.1 %)"},
        {"P30F4011", "BYTES", 24, 36, {1000, 31744}, "ROM: 1,500 of 49,116 bytes used (3.1 %)"},
    };
    for (const auto& c : cases) {
        const ProjectResult r = result(c.device, c.log, c.listed);
        EXPECT_EQ(ShownSizeUnit(r), c.label) << c.device;
        EXPECT_EQ(r.Analysis.Items[0].Size, c.shown) << c.device;
        EXPECT_EQ(FillText(r), c.fill) << c.device;
    }
    // 900 used and 100 free are 90 percent for both devices, since scaling both figures by the
    // same factor leaves the ratio alone.
    EXPECT_NEAR(*FillPercent(result("P18F452", RomCapacity{900, 100})), 90.0, 1e-9);
    EXPECT_NEAR(*FillPercent(result("P33FJ32MC202", RomCapacity{900, 100})), 90.0, 1e-9);
}

TEST(Summaries, FillSaysWhyThereIsNoRomFigure) {
    ProjectResult r = result("P18F452", std::nullopt);
    r.LogPath = "/builds/Proj.log";
    EXPECT_EQ(FillText(r), "no ROM figure: the log \"Proj.log\" is missing");
    // The capacity is absent in both cases, so the log state alone chooses the wording, and only
    // the file name of the path is shown.
    r.Log = LogState::NoFigure;
    EXPECT_EQ(FillText(r), "no ROM figure: the log \"Proj.log\" states none");
    EXPECT_EQ(FillPercent(r), std::nullopt);
}

TEST(Summaries, TotalsReconcileWithTheCompilersFigure) {
    const struct {
        std::string device;
        std::optional<RomCapacity> capacity;
        std::string text;
    } cases[] = {
        {"P18F452", std::nullopt, "Listing 44 \xb7 in units 32 \xb7 without unit 12 (1 item)"},
        {"P18F452", RomCapacity{44, 100},
         "Listing 44 \xb7 in units 32 \xb7 without unit 12 (1 item) \xb7 compiler 44 bytes"},
        {"P18F452", RomCapacity{92, 100},
         "Listing 44 \xb7 in units 32 \xb7 without unit 12 (1 item) \xb7 compiler 92 bytes = 44 "
         "listed + 48 outside any routine or constant"},
        {"P18F452", RomCapacity{40, 100},
         "Listing 44 \xb7 in units 32 \xb7 without unit 12 (1 item) \xb7 compiler 40 bytes, 4 "
         "less than the 44 listed"},
        // Shown sizes are 3/2 of the listed ones; the compiler's figure is in
        // the listing's program-address units.
        {"P33FJ32MC202", RomCapacity{556, 100},
         "Listing 66 \xb7 in units 48 \xb7 without unit 18 (1 item) \xb7 compiler 556 "
         "program-address units = 44 listed + 512 outside any routine or constant"},
        // The listing counts words, the log bytes: the shown sizes are bytes.
        {"ATmega8", RomCapacity{96, 100},
         "Listing 88 \xb7 in units 64 \xb7 without unit 24 (1 item) \xb7 compiler 96 bytes = 88 "
         "listed + 8 outside any routine or constant"},
        {"P16F887", RomCapacity{44, 100},
         "Listing 44 \xb7 in units 32 \xb7 without unit 12 (1 item) \xb7 compiler 44 words"},
    };
    // The remainder is what the compiler counts beyond the listing: 92 - 44 = 48. For P33FJ32MC202
    // the shown total is 66, yet the subtraction uses the listed 44, because the compiler's 556 is
    // in that unit: 556 - 44 = 512. For ATmega8 it uses the shown 88, because that log counts
    // bytes. An equal figure adds no remainder.
    for (const auto& c : cases)
        EXPECT_EQ(TotalsText(result(c.device, c.capacity)), c.text) << c.device;
}

TEST(Summaries, ChangeSinceAnotherBuild) {
    const ProjectResult before = result("P18F452", std::nullopt);
    EXPECT_EQ(ChangeText(before, before, "the previous build"),
              "no change since the previous build");
    // Motor grows from 24 to 100. Sensors is unchanged and goes unnamed, and "All__" must not be
    // listed as if it were a unit.
    EXPECT_EQ(ChangeText(before, result("P18F452", std::nullopt, 100), "the previous build"),
              "+76 bytes since the previous build: Motor +76");
    EXPECT_EQ(ChangeText(result("P18F452", std::nullopt, 100), before, "Old"),
              "-76 bytes since Old: Motor -76");
    ProjectResult moved = before;
    // Moves 4 from _Motor_Run to a new routine of the same unit. Modules and TotalSize stay as
    // they were, so only a comparison of the items can tell this build from the one before.
    moved.Analysis.Items.push_back(item("P18F452", "_Motor_Stop", "Motor", 0));
    moved.Analysis.Items[0].Size -= 4;
    moved.Analysis.Items.back().Size += 4;
    EXPECT_EQ(ChangeText(before, moved, "the previous build"),
              "0 bytes since the previous build: sizes moved between routines and constants")
        << "the same total and units, but not the same items";
    // Sizes in different units cannot be subtracted, so the text names both devices and gives no
    // difference.
    EXPECT_EQ(ChangeText(before, result("P16F877A", std::nullopt), "the previous build"),
              "Not compared with the previous build: the baseline is for P18F452 in BYTES, this "
              "build for P16F877A in WORDS");
    const ProjectResult words = result("P16F877A", std::nullopt);
    EXPECT_EQ(ChangeText(words, result("P16F877A", std::nullopt, 30), "the previous build"),
              "+6 words since the previous build: Motor +6");
}
