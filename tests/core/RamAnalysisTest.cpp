/*
 * Checks how the RAM analysis counts bytes and assigns each variable to a unit. Data takes one
 * path throughout: device and extension select the rules, AnalyzeListing yields the ROM items, and
 * AnalyzeRam needs those items to connect variables with routines and units. Fixture projects and
 * a generated one are held against the figure in their own log, which is read separately and so
 * serves as an independent yardstick. Small listings put together in the tests isolate single
 * rules, row shapes and overlays.
 */
#include "analysis/ram/RamAnalysis.h"
#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "project/LogFigures.h"
#include "project/ProjectFiles.h"
#include "tests/support/ListingGenerator.h"

#include <gtest/gtest.h>

#include <numeric>

using Lines = std::vector<std::string>;

namespace {
// The slash at the end is needed, because project names are appended as they are.
const std::string fixtures = std::string(ZELMORA_SOURCE_DIR) + "/tests/fixtures/ram/";

// A fixture's project, listing and log, run through both analyzes.
struct Build {
    std::string device, ext;
    AnalysisResult rom;
    RamResult ram;
    // Empty when no line of the log states a RAM figure, so tests assert it before they
    // dereference it.
    std::optional<LogRam> log;
};

// The order is fixed: the project file supplies device and extension for both analyses, and the
// ROM items must exist before the RAM analysis can run. Listing and log are found by changing the
// project's extension.
Build build(const std::string& project) {
    Build b;
    const std::string path = fixtures + project;
    ReadProjectFile(path, b.device, b.ext);
    TStringList listing, log;
    listing.LoadFromFile(ChangeFileExt(path, ".lst"));
    log.LoadFromFile(ChangeFileExt(path, ".log"));
    b.rom = AnalyzeListing(listing, b.device, b.ext);
    b.ram = AnalyzeRam(listing, b.device, b.ext, b.rom.Items);
    b.log = FindLogRam(log);
    return b;
}

// The pointer leads into the given result, which must outlive it. Null means that no row has this
// name, so callers assert it first.
const RamVariable* variable(const RamResult& ram, const std::string& name) {
    for (const RamVariable& v : ram.Variables)
        if (v.Name == name)
            return &v;
    return nullptr;
}

// Keeps the order of the units, so that comparing the list checks the sorting as well as the
// sizes.
std::vector<std::pair<std::string, std::uint64_t>> unitsOf(const RamResult& ram) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const RamUnit& u : ram.Units)
        out.emplace_back(u.Name, u.Size);
    return out;
}

// A listing from code lines, routine rows and variable rows.
TStringList listing(const Lines& code, const Lines& routines, const Lines& variables) {
    TStringList lines;
    for (const std::string& l : code)
        lines.Add(l);
    lines.Add("//** Routines locations **");
    lines.Add("//ADDRESS    SIZE    PROCEDURE");
    lines.Add("//------");
    for (const std::string& l : routines)
        lines.Add(l);
    lines.Add("//** Variables locations ** ");
    lines.Add("//ADDRESS    SIZE    VARIABLE");
    lines.Add("//------");
    for (const std::string& l : variables)
        lines.Add(l);
    return lines;
}

// Both analyses get the same device and extension; different ones would match the RAM rules
// against items made under other rules.
RamResult ramOf(const TStringList& lines, const std::string& device, const std::string& ext) {
    const AnalysisResult rom = AnalyzeListing(lines, device, ext);
    return AnalyzeRam(lines, device, ext, rom.Items);
}
} // namespace

// The total is compared with the log and also with a fixed number, so an error that changed both
// readings alike would still show. Reserved bytes are part of the total: of Belt's 114 bytes, 80
// are reserved and 34 belong to its variables.
TEST(RamFixtures, TotalEqualsTheLogFigure) {
    const struct {
        std::string project;
        DeviceFamily family;
        std::uint64_t used, reserved;
        std::size_t distinctRows;
    } cases[] = {
        {"midrange/Pump.zcp", DeviceFamily::MidRange8, 34, 0, 22},
        {"pic18/Oven.zcp", DeviceFamily::Pic18, 39, 0, 33},
        {"p33/Belt.zcp", DeviceFamily::Pic16Bit, 114, 80, 17},
        {"p24/Logger.zcp", DeviceFamily::Pic16Bit, 24, 0, 11},
        {"pic32/Meter.zcp", DeviceFamily::Pic32, 57, 0, 9},
        {"avr/Clock.zcp", DeviceFamily::Avr, 17, 0, 18},
        {"arm/Panel.zcp", DeviceFamily::Arm, 125, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        const Build b = build(c.project);
        ASSERT_TRUE(b.ram.HasSection);
        ASSERT_TRUE(b.log.has_value());
        EXPECT_EQ(b.ram.Family, c.family);
        // The wording in the log must fit the family too, "Used RAM" or "Static RAM", or the two
        // totals would not mean the same figure.
        EXPECT_EQ(b.log->Label, RamFigureName(c.family));
        EXPECT_EQ(b.ram.Used, b.log->Used);
        EXPECT_EQ(b.ram.Used, c.used);
        EXPECT_EQ(b.ram.Reserved, c.reserved);
        EXPECT_EQ(b.ram.Variables.size(), c.distinctRows); // repeated rows count once
        // Summing the units catches a byte counted for two of them, or for none, which the total
        // alone would not reveal.
        const std::uint64_t unitSum =
            std::accumulate(b.ram.Units.begin(), b.ram.Units.end(), std::uint64_t{0},
                            [](std::uint64_t sum, const RamUnit& u) { return sum + u.Size; });
        EXPECT_EQ(unitSum, b.ram.Used);
    }
}

// Nothing is adjusted when the figures disagree: the analysis keeps its 3 bytes, and the log's 5
// used and 123 free are reported unchanged.
TEST(RamFixtures, ADifferentLogFigureIsKeptBesideOurs) {
    const Build b = build("differs/Blink.zcp");
    EXPECT_EQ(b.ram.Family, DeviceFamily::MidRange8);
    EXPECT_EQ(b.ram.Used, 3u);
    ASSERT_TRUE(b.log.has_value());
    EXPECT_EQ(b.log->Used, 5u);
    EXPECT_EQ(b.log->Free, 123u);
}

// The sizes of each case add up to the project's total, for example 26 + 3 + 3 + 1 + 1 = 34 for
// Pump. Equal sizes are ordered by name, where a parenthesis comes before letters and underscores,
// so "(shared)" precedes "Valve" at 3 bytes.
TEST(RamFixtures, EveryByteBelongsToOneUnit) {
    using Units = std::vector<std::pair<std::string, std::uint64_t>>;
    const struct {
        std::string project;
        Units units;
    } cases[] = {
        // Locals of Valve and Pump overlay one byte; _flow is used by both.
        // Largest first, then by name.
        {"midrange/Pump.zcp",
         {{"Pump", 26}, {"(shared)", 3}, {"Valve", 3}, {"(no unit)", 1}, {"__Lib_Delays", 1}}},
        // The library local loses the two bytes it shares with R6 and R7; two
        // Heater locals on one byte count it once for Heater.
        {"pic18/Oven.zcp",
         {{"Display", 14}, {"Heater", 9}, {"Oven", 8}, {"__Lib_Math", 6}, {"(shared)", 2}}},
        // The debug reserve; a byte of bits only; a bit on a byte variable.
        {"p33/Belt.zcp",
         {{"(reserved)", 80}, {"Sensors", 18}, {"Belt", 10}, {"(shared)", 4}, {"Motor", 2}}},
        {"p24/Logger.zcp", {{"Logger", 12}, {"__Lib_UART", 8}, {"(no unit)", 4}}},
        // Bits of two units on one byte, and padding that nothing covers.
        {"pic32/Meter.zcp", {{"(shared)", 37}, {"Meter", 16}, {"Uart", 4}}},
        {"avr/Clock.zcp", {{"Clock", 12}, {"Keys", 5}}},
        {"arm/Panel.zcp",
         {{"Lcd", 68}, {"__Lib_Sprintf", 32}, {"Panel", 20}, {"(shared)", 4}, {"(no unit)", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(unitsOf(build(c.project).ram), c.units);
    }
}

// Register marks whatever does not count as RAM, which includes tables in flash such as _crcTable
// and _font. An address bound alone cannot decide it: on the mid-range device 0x74 is RAM, 0x86 is
// a register and 0xA0 is RAM again.
TEST(RamFixtures, RegistersIoAndFlashAreNotRam) {
    const struct {
        std::string project, name;
        bool isRegister;
    } cases[] = {
        {"midrange/Pump.zcp", "TRISB", true},      // 0x86: bank 1's registers
        {"midrange/Pump.zcp", "R0", true},         // a work register
        {"midrange/Pump.zcp", "main_i_L0", false}, // 0x74
        {"midrange/Pump.zcp", "_buffer", false},   // 0xA0: bank 1's RAM
        {"pic18/Oven.zcp", "STATUS", true},
        {"pic18/Oven.zcp", "Mul_16x16_U_res_L0", false},
        {"p33/Belt.zcp", "LATB5_bit", true},
        {"pic32/Meter.zcp", "_crcTable", true},
        {"avr/Clock.zcp", "R16", true},
        {"avr/Clock.zcp", "SREG", true},
        {"avr/Clock.zcp", "_ms", false},
        {"arm/Panel.zcp", "_font", true},
        {"arm/Panel.zcp", "_tick", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + " " + c.name);
        const Build b = build(c.project);
        const RamVariable* v = variable(b.ram, c.name);
        // Register rows stay in the list and are only flagged, so they must be found here like the
        // others.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Register, c.isRegister);
    }
}

// The cases follow the order in which the rules are tried: a routine in the variable's name, a
// unit in its name, an initializer line, and last the code that uses it. An earlier rule wins even
// when a later one points elsewhere, as with _threshold, which has its initializer in Valve but is
// used only by other units.
TEST(RamAttribution, EachRuleOnTheFixtures) {
    const struct {
        std::string project, name, unit;
        RamRule rule;
        std::string function;
    } cases[] = {
        {"midrange/Pump.zcp", "FARG_Valve_Set_position", "Valve", RamRule::Function, "_Valve_Set"},
        {"midrange/Pump.zcp", "Valve_Set_step_L0", "Valve", RamRule::Function, "_Valve_Set"},
        {"midrange/Pump.zcp", "main_i_L0", "Pump", RamRule::Function, "_main"},
        {"pic18/Oven.zcp", "FLOC__Heater_Set", "Heater", RamRule::Function, "Heater_Set"},
        {"pic18/Oven.zcp", "?FLOC___mainT7", "Oven", RamRule::Function, "_main"},
        {"pic18/Oven.zcp", "?LocalText_Display_Show", "Display", RamRule::Function, "Display_Show"},
        {"pic18/Oven.zcp", "Heater_Read_local_result", "Heater", RamRule::Function, "Heater_Read"},
        {"pic18/Oven.zcp", "Mul_16x16_U_res_L0", "__Lib_Math", RamRule::Function, "_Mul_16x16_U"},
        {"arm/Panel.zcp", "?LocalText_main", "Panel", RamRule::Function, "_main"},
        // ?lstr1_Pump also has an initializer line: the name comes first.
        {"midrange/Pump.zcp", "?lstr1_Pump", "Pump", RamRule::UnitName, ""},
        {"midrange/Pump.zcp", "__Lib_Delays_count", "__Lib_Delays", RamRule::UnitName, ""},
        {"pic18/Oven.zcp", "Heater_duty", "Heater", RamRule::UnitName, ""},
        {"pic18/Oven.zcp", "?lstr_1_Oven", "Oven", RamRule::UnitName, ""},
        {"p24/Logger.zcp", "__Lib_UART_rxbuf", "__Lib_UART", RamRule::UnitName, ""},
        // Only routines of another unit use these.
        {"midrange/Pump.zcp", "_threshold", "Valve", RamRule::Initializer, ""},
        {"avr/Clock.zcp", "_display", "Clock", RamRule::Initializer, ""},
        {"midrange/Pump.zcp", "_level", "Pump", RamRule::Usage, ""},
        {"pic18/Oven.zcp", "_counter", "Oven", RamRule::Usage, ""},
        {"p33/Belt.zcp", "_buf", "Sensors", RamRule::Usage, ""},    // #lo_addr(_buf)
        {"pic32/Meter.zcp", "_count", "Meter", RamRule::Usage, ""}, // Offset(_count+0)(GP)
        {"pic32/Meter.zcp", "_error", "Uart", RamRule::Usage, ""},  // BitPos(_error+0)
        {"midrange/Pump.zcp", "_flow", "(shared)", RamRule::Shared, ""},
        {"pic18/Oven.zcp", "_mode", "(shared)", RamRule::Shared, ""},
        {"midrange/Pump.zcp", "_spare", "(no unit)", RamRule::None, ""},
        {"arm/Panel.zcp", "_debug", "(no unit)", RamRule::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + " " + c.name);
        const Build b = build(c.project);
        const RamVariable* v = variable(b.ram, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Unit, c.unit);
        EXPECT_EQ(v->Rule, c.rule);
        // The name is spelled as in the routine's own row, with or without a leading underscore,
        // and is empty where no routine was recognized in the variable's name.
        EXPECT_EQ(v->Function, c.function);
    }
}

// When several routine names fit, the longest one that still leaves a variable name is taken.
// FARG_Motor_Start_speed fits _Motor and _Motor_Start and goes to the latter. Motor_Start_L0 would
// leave nothing after _Motor_Start, so _Motor takes it with "Start" as the variable.
TEST(RamAttribution, RoutineNamesInVariableNames) {
    // Pascal's routine names lose their unit's name in the ROM items
    // ("Motor_Run" becomes "_Run"); _ADC_Read has no unit.
    const TStringList lines =
        listing({"_Motor:", ";Drive.c,1 :: x", "_Motor_Start:", ";Start.c,1 :: x",
                 "Motor_Run:", ";Motor.mpas,1 :: x", "_main:", ";Main.c,1 :: x",
                 "0x0010\t0x0000  \tMOV\tW0, FARG_ADC_Read_ch"},
                {"0x0200 [2] _Motor", "0x0202 [2] _Motor_Start", "0x0204 [2] Motor_Run",
                 "0x0206 [2] _main", "0x0208 [2] _ADC_Read"},
                {"0x0800 [2] FARG_Motor_Start_speed", "0x0802 [2] FARG_Motor_speed",
                 "0x0804 [2] Motor_Start_i_L12", "0x0806 [2] FARG_Motor_Run_x",
                 "0x0808 [2] main_k_L0", "0x080A [2] FARG_ADC_Read_ch", "0x080C [2] Motor_Start_L0",
                 "0x080E [2] FLOC__Motor_Startx"});
    // Every variable here has two bytes of its own. If they overlapped, the unplaced one could get
    // a unit from its neighbour and hide a failed name match.
    const RamResult ram = ramOf(lines, "P24FJ64GA002", ".mpas");
    const struct {
        std::string name, unit;
        RamRule rule;
        std::string function;
    } cases[] = {
        {"FARG_Motor_Start_speed", "Start", RamRule::Function, "_Motor_Start"}, // the longest
        {"FARG_Motor_speed", "Drive", RamRule::Function, "_Motor"},
        {"Motor_Start_i_L12", "Start", RamRule::Function, "_Motor_Start"},
        {"FARG_Motor_Run_x", "Motor", RamRule::Function, "Motor_Run"},
        {"main_k_L0", "Main", RamRule::Function, "_main"},
        // A routine without a unit names the function; its use places it.
        {"FARG_ADC_Read_ch", "Main", RamRule::Usage, "_ADC_Read"},
        // No variable name between routine and _L<n>; no routine "_Motor_Startx".
        {"Motor_Start_L0", "Drive", RamRule::Function, "_Motor"},
        {"FLOC__Motor_Startx", "(no unit)", RamRule::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RamVariable* v = variable(ram, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Unit, c.unit);
        EXPECT_EQ(v->Rule, c.rule);
        EXPECT_EQ(v->Function, c.function);
    }
}

// A unit counts once a source line names it, even in the middle of another unit's routine, as
// Lib_Io does inside _main. Its name may contain an underscore, so Lib_Io_buf must match the whole
// of "Lib_Io" and not stop at "Lib".
TEST(RamAttribution, UnitNamesComeFromSourceLines) {
    const TStringList lines =
        listing({"_main:", ";Main.c,1 :: x", ";Lib_Io.c,4 :: x"}, {"0x0200 [2] _main"},
                {"0x0800 [2] Lib_Io_buf", "0x0802 [2] Lib_x", "0x0804 [2] ?lstr3_Main",
                 "0x0806 [2] ?lstr3_Nowhere", "0x0808 [2] Main_"});
    const RamResult ram = ramOf(lines, "P33FJ128MC802", ".c");
    const struct {
        std::string name, unit;
    } cases[] = {
        {"Lib_Io_buf", "Lib_Io"}, {"Lib_x", "(no unit)"}, // "Lib" is no unit of a source line
        {"?lstr3_Main", "Main"},  {"?lstr3_Nowhere", "(no unit)"},
        {"Main_", "(no unit)"}, // nothing after the unit's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RamVariable* v = variable(ram, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Unit, c.unit);
    }
}

TEST(RamAttribution, SourceLinesReadTheSameShortOrLong) {
    // Each comment line as it is and stretched past 64 bytes where it does
    // not change what it says: the same unit for the variable, by the same
    // rule. ext is the project's extension.
    const std::string pad(60, '-');
    // The variable's name is built from the unit expected, or from a wrong reading of the line.
    // "z_v" would find a unit only if the text ";Main.c,2 :: z.mpas" were taken for one named z.
    const struct {
        std::string ext;
        Lines code; // after "_main:"
        std::string variable, unit;
        RamRule rule;
    } cases[] = {
        {".c", {";Main.c,1 :: x"}, "Main_v", "Main", RamRule::UnitName},
        // Another language's unit: the extensions are tried in turn.
        {".c", {";Io.mbas,3 :: y = 1"}, "Io_v", "Io", RamRule::UnitName},
        {".c", {";Io.mpas,3 :: y = 1"}, "Io_v", "Io", RamRule::UnitName},
        // The project's extension first, wherever it stands in the line.
        {".c", {";Io.mbas,3 :: y = a.count"}, "Io_v", "(no unit)", RamRule::None},
        // Indented: the unit's name keeps what follows the first character.
        {".c", {"  ;Pad.c,2 :: x"}, ";Pad_v", ";Pad", RamRule::UnitName},
        // One head, one unit: what follows the comma does not count.
        {".c",
         {";Main.c,1 :: x", ";Main.c,2 :: z.mpas", ";Other.mpas,1 :: x"},
         "z_v",
         "(no unit)",
         RamRule::None},
        {".c",
         {";Main.c,1 :: x", ";Main.c,2 :: x", ";Other.mpas,1 :: x"},
         "Other_v",
         "Other",
         RamRule::UnitName},
        // An extension without a dot.
        {"c", {";Drv.c,1 :: x"}, "Drv._v", "Drv.", RamRule::UnitName},
        {"", {";Drv.c,1 :: x"}, "Drv_v", "Drv", RamRule::UnitName},
        // No source line at all.
        {".c", {"; end of _main"}, "end_v", "(no unit)", RamRule::None},
        {".c", {";Cfg.c,0 :: ?ICS_table [4]"}, "_table", "Cfg.c", RamRule::Initializer},
        {".c", {";Cfg.c,0 :: ?IC_table [4]"}, "_table", "(no unit)", RamRule::None},
    };
    for (const auto& c : cases) {
        for (const bool stretched : {false, true}) {
            SCOPED_TRACE(c.code.back() + (stretched ? " stretched" : ""));
            Lines code{"_main:"};
            for (std::string line : c.code) {
                if (stretched) {
                    // A declaration has to stay at the end of its line, so the filler goes in
                    // front of the double colon. Elsewhere it is appended: ";Main.c,1 :: x" grows
                    // from 14 to 75 characters, which takes it past the 64 bytes.
                    const std::size_t at = line.find(":: ");
                    if (line.find("?IC") != std::string::npos)
                        line.insert(at, pad); // before the declaration
                    else
                        line += " " + pad;
                }
                code.push_back(line);
            }
            // The variable is alone in the section and no instruction uses it, so neither overlay
            // nor usage can supply a unit when the source line is misread.
            const RamResult ram =
                ramOf(listing(code, {"0x0200 [2] _main"}, {"0x0800 [2] " + c.variable}),
                      "P33FJ128MC802", c.ext);
            const RamVariable* v = variable(ram, c.variable);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->Unit, c.unit);
            EXPECT_EQ(v->Rule, c.rule);
        }
    }
}

// One bad row ends the analysis with an error; it is not skipped, since the total would silently
// come out too small. The rows break one part each: address, brackets, size, name or what follows
// it. The two large numbers do not fit in 32 bits, 4294967296 being the first size that is too
// big.
TEST(RamRows, MalformedRowIsAnErrorNamingTheLine) {
    const std::string bad[] = {
        "0x0022 [2]",          "0x0022 2 _i",
        "0022 [2] _i",         "0x [2] _i",
        "0x0022 [x] _i",       "0x0022 [-1] _i",
        "0x0022 [] _i",        "0x0022 [2 _i",
        "0x123456789 [1] _i",  "0x0022 [4294967296] _i",
        "0x0022 [2] _i extra", "_i",
    };
    for (const std::string& row : bad) {
        SCOPED_TRACE(row);
        const TStringList lines = listing({}, {"0x0200 [2] _main"}, {"0x0020 [1] _ok", row});
        try {
            ramOf(lines, "P16F887", ".c");
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(),
                      "Bad row in the Variables section, listing line 9: \"" + row + "\"");
        }
    }
}

// Blanks around and inside the brackets, tabs and a capital X are accepted. The range is judged by
// value, not by the number of digits: 0X00000000022 has eleven digits and is simply 0x22. The
// largest 32-bit size and a size of zero are both valid.
TEST(RamRows, AcceptedShapes) {
    const TStringList lines = listing({}, {"0x0200 [2] _main"},
                                      {"  0x0020    [ 2 ]    _a  ", "", "0X00000000022 [1] _b",
                                       "0x0023\t[4294967295]\t_c", "0x0023 [0] _d"});
    const RamResult ram = ramOf(lines, "P16F887", ".c");
    // Five rows give four variables, because the empty one is skipped without an error.
    ASSERT_EQ(ram.Variables.size(), 4u);
    EXPECT_EQ(ram.Variables[0].Name, "_a");
    EXPECT_EQ(ram.Variables[0].AddressText, "0x0020");
    EXPECT_EQ(ram.Variables[0].Size, 2u);
    EXPECT_EQ(ram.Variables[1].Address, 0x22u);
    EXPECT_EQ(ram.Variables[2].Size, 4294967295u);
    EXPECT_EQ(ram.Variables[3].Size, 0u);
}

// HasSection tells a listing that has no variables table from one whose table is empty; both have
// zero bytes used.
TEST(RamAnalysis, WithoutAVariablesSection) {
    TStringList listing;
    listing.LoadFromFile(std::string(ZELMORA_SOURCE_DIR) + "/tests/fixtures/builds/new/Proj.lst");
    const AnalysisResult rom = AnalyzeListing(listing, "P16F887", ".mpas");
    const RamResult ram = AnalyzeRam(listing, "P16F887", ".mpas", rom.Items);
    EXPECT_FALSE(ram.HasSection);
    EXPECT_EQ(ram.Used, 0u);
    EXPECT_TRUE(ram.Variables.empty());
    EXPECT_TRUE(ram.Units.empty());
}

TEST(RamAnalysis, GeneratedListingMatchesItsLog) {
    const GeneratedProject project = GenerateProject(ConfigForLines(20000));
    TStringList listing, log;
    listing.SetText(project.Listing);
    log.SetText(project.Log);
    const AnalysisResult rom = AnalyzeListing(listing, "P33FJ256GP710", ".c");
    const RamResult ram = AnalyzeRam(listing, "P33FJ256GP710", ".c", rom.Items);
    const std::optional<LogRam> figure = FindLogRam(log);
    ASSERT_TRUE(figure.has_value());
    EXPECT_EQ(ram.Used, figure->Used);
    // Counted so that the rule check in the loop cannot pass merely because the generator made no
    // argument variables.
    std::size_t arguments = 0;
    for (const RamVariable& v : ram.Variables) {
        if (v.Name.starts_with("FARG_")) {
            ++arguments;
            EXPECT_EQ(v.Rule, RamRule::Function) << v.Name;
        }
    }
    EXPECT_GT(arguments, 50u);
}

// The family follows from how the name begins, and whatever fits no other family is taken as Arm,
// even an empty name. XP16F877A shows that the PIC prefix must stand at the very start.
TEST(RamAnalysis, FamilyOfTheDevice) {
    const struct {
        std::string device;
        DeviceFamily family;
    } cases[] = {
        {"P10F200", DeviceFamily::MidRange8},
        {"P12F683", DeviceFamily::MidRange8},
        {"P16F877A", DeviceFamily::MidRange8},
        {"P16F1827", DeviceFamily::MidRange8},
        {"P18F4520", DeviceFamily::Pic18},
        {"P18F45K22", DeviceFamily::Pic18},
        {"P24FJ64GA002", DeviceFamily::Pic16Bit},
        {"P30F4011", DeviceFamily::Pic16Bit},
        {"P33FJ128MC802", DeviceFamily::Pic16Bit},
        {"P32MX460F512L", DeviceFamily::Pic32},
        {"ATmega8", DeviceFamily::Avr},
        {"ATxmega128A1", DeviceFamily::Avr},
        {"STM32F407VG", DeviceFamily::Arm},
        {"TM4C123GH6PM", DeviceFamily::Arm},
        {"", DeviceFamily::Arm},
        {"XP16F877A", DeviceFamily::Arm},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FamilyOf(c.device), c.family) << c.device;
    EXPECT_EQ(RamFigureName(DeviceFamily::MidRange8), "Used RAM");
    EXPECT_EQ(RamFigureName(DeviceFamily::Pic18), "Used RAM");
    for (DeviceFamily f :
         {DeviceFamily::Pic16Bit, DeviceFamily::Pic32, DeviceFamily::Avr, DeviceFamily::Arm})
        EXPECT_EQ(RamFigureName(f), "Static RAM");
}

// Letter case is ignored when the phrase is searched, but the label is returned as the log spells
// it, as in "used ram". If a line repeats its text, the first statement counts. A line without a
// usable used figure gives no result at all, whereas a missing free figure only leaves Free and
// its label empty.
TEST(RamLog, FiguresOfALine) {
    const struct {
        std::string line;
        std::optional<std::uint64_t> used, free;
        std::string label, freeLabel;
    } cases[] = {
        {"hint: 0\t1144\tUsed RAM (bytes): 13 (4%)  Free RAM (bytes): 339 (96%)\tUsed RAM "
         "(bytes): 13 (4%)  Free RAM (bytes): 339 (96%)",
         13, 339, "Used RAM", "Free RAM"},
        {"hint: 0\t1144\tStatic RAM (bytes): 1539   Dynamic RAM (bytes): 129533\tStatic RAM", 1539,
         129533, "Static RAM", "Dynamic RAM"},
        {"Static RAM (bytes): 1539", 1539, std::nullopt, "Static RAM", ""},
        {"used ram (bytes):\t7", 7, std::nullopt, "used ram", ""},
        {"Used RAM (bytes): 999999999999999999", 999999999999999999u, std::nullopt, "Used RAM", ""},
        {"Used ROM (bytes): 222 (1%)  Free ROM (bytes): 32546 (99%)", {}, {}, "", ""},
        {"Used RAM (bytes): (4%)", {}, {}, "", ""},
        {"Used RAM (bytes): 1000000000000000000", {}, {}, "", ""}, // beyond 18 digits
        {"Used RAM 13", {}, {}, "", ""},
        {"", {}, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<LogRam> ram = LogRamOfLine(c.line);
        ASSERT_EQ(ram.has_value(), c.used.has_value());
        if (!ram)
            continue;
        EXPECT_EQ(ram->Used, *c.used);
        // Compared as optionals, since a line may state the used figure alone.
        EXPECT_EQ(ram->Free, c.free);
        EXPECT_EQ(ram->Label, c.label);
        EXPECT_EQ(ram->FreeLabel, c.freeLabel);
    }
}

TEST(RamLog, FirstLineThatStatesOne) {
    TStringList log;
    log.LoadFromFile(std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor.log");
    const std::optional<LogRam> ram = FindLogRam(log);
    ASSERT_TRUE(ram.has_value());
    EXPECT_EQ(ram->Used, 8u);
    EXPECT_EQ(ram->Free, 2040u);
    // Neither a ROM figure nor a line without any figure may be taken for RAM.
    EXPECT_FALSE(FindLogRam(TStringList{"Used ROM (bytes): 1", "hint"}).has_value());
}

// An empty Variables section ends where the next section's header stands, in
// the place of its first row: that header is no row, and the RAM is 0.
TEST(RamAnalysis, EmptyVariablesSectionHoldsNoBytes) {
    TStringList lines = listing({}, {"0x0200 [2] _main"}, {});
    lines.Add("//** Constants locations ** ");
    lines.Add("//ADDRESS    SIZE    CONSTANT");
    lines.Add("//------");
    // Were the header not recognized as the end of the section, reading on would fail on it as a
    // bad row or add these 4 bytes.
    lines.Add("0x0400 [4] _table");
    const RamResult ram = ramOf(lines, "P16F887", ".c");
    // The section exists although it has no rows, unlike in a listing that lacks it.
    EXPECT_TRUE(ram.HasSection);
    EXPECT_EQ(ram.Used, 0u);
    EXPECT_TRUE(ram.Variables.empty());
}

// A variable nothing places takes the unit whose variables its bytes overlay,
// so that no unit lists variables whose bytes it does not count; over
// several units' it is shared. The units come largest first.
TEST(RamAnalysis, UnplacedVariablesTakeTheUnitTheyOverlay) {
    // _tmp1 lies on 0x40 and 0x41, which only Motor uses. _tmp2 lies on 0x44, where variables of
    // Motor and Pump meet. _alone covers 0x48 to 0x4A, which nothing else touches, so it stays
    // without a unit.
    const TStringList lines =
        listing({"_Motor_Run:", ";Motor.c,3 :: void Motor_Run() {",
                 "_Pump_Go:", ";Pump.c,3 :: void Pump_Go() {"},
                {"0x0200 [2] _Motor_Run", "0x0210 [2] _Pump_Go"},
                {"0x0040 [2] Motor_Run_a_L0", "0x0040 [2] _tmp1", "0x0044 [1] Motor_Run_b_L0",
                 "0x0044 [2] Pump_Go_c_L0", "0x0044 [1] _tmp2", "0x0048 [3] _alone",
                 "0x0050 [8] Pump_Go_buf_L0"});
    const RamResult ram = ramOf(lines, "P16F887", ".c");
    const RamVariable* tmp1 = variable(ram, "_tmp1");
    const RamVariable* tmp2 = variable(ram, "_tmp2");
    const RamVariable* alone = variable(ram, "_alone");
    ASSERT_TRUE(tmp1 && tmp2 && alone);
    EXPECT_EQ(tmp1->Unit, "Motor");
    // Overlay is a rule of its own, so a unit inferred from shared bytes can be told from one
    // found by name or use.
    EXPECT_EQ(tmp1->Rule, RamRule::Overlay);
    EXPECT_EQ(tmp2->Unit, SharedUnit);
    EXPECT_EQ(alone->Unit, NoUnit);
    // Pump: 8 + its second byte at 0x45; Motor: 2; shared: 0x44; no unit: 3.
    EXPECT_EQ(unitsOf(ram), (std::vector<std::pair<std::string, std::uint64_t>>{
                                {"Pump", 9}, {"(no unit)", 3}, {"Motor", 2}, {"(shared)", 1}}));
}
