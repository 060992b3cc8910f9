/*
 * Checks the analysis of a listing, from single line shapes up to whole runs, mainly with tables
 * that pair small handwritten input with the expected outcome. Code lines and location lines are
 * joined into a listing and passed to AnalyzeListing; the resulting items, unit sums or error text
 * are then compared with the row. Section bounds and line shapes are also tested directly, which
 * narrows down a failure in the whole run. The last two tests use no fixed answers but compare two
 * ways to the same result, on random names and on a large generated listing.
 */
#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "project/Project.h"
#include "testkit/Scratch.h"
#include "tests/support/ListingGenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using Lines = std::vector<std::string>;

namespace {
// One expected item. Rows fill it by position, so the order of the fields matters. A routine
// leaves constant empty and a constant leaves routine empty.
struct Expected {
    std::string routine, constant, unit;
    std::uint32_t size;
    std::string address;
};

void expectItems(const ROMItems& items, const std::vector<Expected>& expected) {
    // A different count ends the comparison here, before the loop could index past the end of the
    // shorter vector. ASSERT_EQ leaves only this helper; the calling test goes on.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].RoutineName, expected[i].routine) << i;
        EXPECT_EQ(items[i].ConstantName, expected[i].constant) << i;
        EXPECT_EQ(items[i].UnitName, expected[i].unit) << i;
        EXPECT_EQ(items[i].Size, expected[i].size) << i;
        EXPECT_EQ(items[i].Address, expected[i].address) << i;
    }
}

// Keeps the order of the modules, so the tests fix their sequence as well as their sums.
std::vector<std::pair<std::string, std::uint32_t>> modulesOf(const AnalysisResult& r) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const ModuleItem& m : r.Modules)
        out.emplace_back(m.Name, m.Size);
    return out;
}

// A listing whose routines section holds the given location lines.
Lines withRoutines(Lines code, const Lines& locations) {
    // A section's first location line is the third line after its header. The two lines pushed
    // next only fill the gap; without them the first two locations would be skipped.
    code.push_back("//** Routines locations **");
    code.push_back("//ADDRESS    SIZE    PROCEDURE");
    code.push_back("//------");
    code.insert(code.end(), locations.begin(), locations.end());
    return code;
}

// Turns the outcome into text, so rows that expect success and rows that expect an error can share
// one comparison. Only Exception is caught: another type would escape and fail the test as a
// whole.
std::string errorOf(const Lines& lines, const std::string& device = "",
                    const std::string& ext = "") {
    try {
        AnalyzeListing(lines, device, ext);
    } catch (const Exception& error) {
        return error.what();
    }
    return "no error";
}
} // namespace

TEST(Analysis, TheWorkedExampleEndToEnd) {
    // The label Motor_Start takes its unit from the reference on the next line, and the
    // declaration of Motor_Limit does the same. The unit name Motor is then cut from the front of
    // both names, which leaves _Start and _Limit.
    const Lines lines = {"Motor_Start:",
                         " Motor.mpas",
                         "X:: Motor_Limit [4]",
                         " Motor.mpas",
                         "//** Routines locations **",
                         "x",
                         "",
                         "0x0100 [24] Motor_Start",
                         "//** Constants locations **",
                         "x",
                         "",
                         "0x0200 [4] Motor_Limit"};
    AnalysisResult r = AnalyzeListing(lines, "P18F4520", ".mpas");
    ASSERT_TRUE(r.HasRoutines);
    expectItems(r.Items,
                {{"_Start", "", "Motor", 24, "$0100"}, {"", "_Limit", "Motor", 4, "$0200"}});
    // Routine and constant share one unit, so 24 + 4 = 28 appears both for Motor and for the total
    // All__.
    EXPECT_EQ(modulesOf(r), (decltype(modulesOf(r)){{"Motor", 28}, {"All__", 28}}));
    EXPECT_EQ(r.TotalSize, 28u);
    EXPECT_EQ(r.RoutineUnits, 1u);
}

TEST(Analysis, TheSampleProject) {
    TStringList listing;
    listing.LoadFromFile(std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor.lst");
    AnalysisResult r = AnalyzeListing(listing, "P33FJ32MC202", ".c");
    // On this device a size is three halves of the number in the listing: the first routine spans
    // $0200 to $020E, 14 address units, and counts 21. The names begin with an underscore, so the
    // unit name Motor is no prefix of _Motor_Start and nothing is cut off.
    expectItems(r.Items, {
                             {"_Delay_100ms", "", "__Lib_Delays", 21, "$0200"},
                             {"_Motor_Start", "", "Motor", 15, "$020E"},
                             {"_Motor_Stop", "", "Motor", 12, "$0218"},
                             {"_PWM1_Set_Duty", "", "Motor", 6, "$0220"},
                             {"_Sensors_Init", "", "Sensors", 9, "$0224"},
                             {"_Sensors_Read", "", "Sensors", 6, "$022A"},
                             {"_Timer1_ISR", "", "Conveyor", 9, "$022E"},
                             {"_main", "", "Conveyor", 27, "$0234"},
                             {"_ADC1_Get_Sample", "", "", 18, "$0246"},
                             {"", "_Greeting", "Conveyor", 18, "$0400"},
                             {"", "_initBlock_0", "__Lib_Delays", 9, "$040C"},
                             {"", "_StepTable", "Conveyor", 24, "$0412"},
                             {"", "_Motor_Ramp", "Motor", 36, "$0422"},
                             {"", "_Sensors_Limits", "Sensors", 12, "$043A"},
                         });
    // All__ sums the units and not the items: 30 + 69 + 27 + 78 = 204. The 18 of _ADC1_Get_Sample,
    // which has no unit, are missing from it.
    EXPECT_EQ(modulesOf(r), (decltype(modulesOf(r)){{"__Lib_Delays", 30},
                                                    {"Motor", 69},
                                                    {"Sensors", 27},
                                                    {"Conveyor", 78},
                                                    {"All__", 204}}));
    EXPECT_EQ(r.RoutineUnits, 4u);
}

TEST(FindSection, Bounds) {
    // The header must match exactly apart from blanks and tabs around it, which the third row
    // adds.
    const std::string H = "//** Routines locations **";
    const struct {
        Lines lines;
        std::uint32_t first, last;
    } cases[] = {
        {{"a", "b"}, 0, 0},
        {{H}, 3, 0}, // the header alone
        {{" \t" + H + "\t ", "", "", "l", "//** next", "z"}, 3, 3},
        {{"//** routines locations **", "", "", "l"}, 0, 0}, // letter case matters
        {{"//**  Routines locations **", "", "", "l"}, 0, 0},
        {{H, "//**", "//**", "//**", "//**", "z"}, 3, 3}, // markers on lines 1..3 do not end it
        {{H, "", "", "a", "b", "c //** x", "z"}, 3, 4},
        {{H, "", "", "a", "//**"}, 3, 4}, // the last line holds the marker and still belongs
        {{H, "", "", "a", H, "", "", "b", "c"}, 7, 8}, // a second header restarts it
        {{"x", H, ""}, 4, 2},                          // among the last three lines
        {{"x", H, "", "", "", "", ""}, 4, 6},
    };
    for (const auto& c : cases) {
        SectionBounds b = FindSection(c.lines, H);
        EXPECT_EQ(b.First, c.first) << testing::PrintToString(c.lines);
        EXPECT_EQ(b.Last, c.last) << testing::PrintToString(c.lines);
        // With a pump every line is examined; the bounds are the same.
        TStringList list;
        for (const std::string& line : c.lines)
            list.Add(line);
        SectionBounds pumped = FindSection(list, H, [] {});
        EXPECT_EQ(pumped.First, c.first) << testing::PrintToString(c.lines);
        EXPECT_EQ(pumped.Last, c.last) << testing::PrintToString(c.lines);
    }
    int pumps = 0;
    // No header is present, so the scan cannot stop early and has to pump for all three lines.
    FindSection({"a", "b", "c"}, H, [&] { ++pumps; });
    EXPECT_EQ(pumps, 3) << "one pump per line examined";
}

TEST(LocationStage, LinesBecomeItems) {
    // The text before "[" becomes the address, the text between the brackets the size and the text
    // after "]" the name. Only a leading lower-case "0x" turns into "$": "0X0100" and the second
    // number of "0x10 0x20" stay as they are. The size may be decimal or hexadecimal, so $1F and
    // 0x1f both give 31.
    const struct {
        std::string line;
        // A name is cut to 255 characters before it is trimmed. After 250 blanks only five letters
        // of "abcdefghij" fit, so "abcde" remains; trimming first would have kept all ten.
        std::string name, address;
        std::uint32_t size;
    } cases[] = {
        {"0x0100 [24] Motor_Start", "Motor_Start", "$0100", 24},
        {"0x28E4    [2384]    _NavigateMenu", "_NavigateMenu", "$28E4", 2384},
        {"0x0100 [ 12] a", "a", "$0100", 12},
        {"0x0100 [$1F] a", "a", "$0100", 31},
        {"0x0100 [0x1f] a", "a", "$0100", 31},
        {"  0x0100 [1] a", "a", "$0100", 1},
        {"0X0100 [1] a", "a", "0X0100", 1},
        {"0x10 0x20 [1] a", "a", "$10 0x20", 1},
        {"0100 [1] a", "a", "0100", 1},
        {"[1] a", "a", "", 1},
        {"0x0100 [1]", "", "$0100", 1},
        {"0x0100 [1]" + std::string(300, 'n'), std::string(255, 'n'), "$0100", 1},
        {"0x0100 [1]" + std::string(250, ' ') + "abcdefghij", "abcde", "$0100", 1},
    };
    for (const auto& c : cases) {
        AnalysisResult r = AnalyzeListing(withRoutines({}, {c.line}), "", "");
        ASSERT_EQ(r.Items.size(), 1u) << c.line;
        EXPECT_EQ(r.Items[0].RoutineName, c.name) << c.line;
        EXPECT_EQ(r.Items[0].Address, c.address) << c.line;
        EXPECT_EQ(r.Items[0].Size, c.size) << c.line;
        // The listing has no code lines before the section, so there is no label that could lead
        // to a unit.
        EXPECT_EQ(r.Items[0].UnitName, "");
    }
    // Lines without both brackets are passed over; duplicates make two items.
    AnalysisResult r = AnalyzeListing(
        withRoutines({}, {"no brackets", "only [", "only ]", "0x1 [2] a", "0x2 [3] a"}), "", "");
    // Three of the five lines lack a bracket. The other two share the name a and still give one
    // item each.
    EXPECT_EQ(r.Items.size(), 2u);
}

TEST(LocationStage, DeviceRule) {
    // The device name is matched at its start and by letter case, so "xP24" and "p24fj" leave the
    // size alone.
    const struct {
        std::string device;
        std::int64_t size;
        // The size is multiplied by 3 before it is halved, and the half is dropped: 5 gives 15 / 2
        // = 7. The product must fit 32 signed bits: 715827882 * 3 = 2147483646 does, while
        // 715827883 * 3 = 2147483649 does not, although its half would. For AVR the limit is
        // 1073741823 * 2 = 2147483646.
        std::int64_t result; // -1: "Integer overflow"
    } cases[] = {
        {"P33FJ32MC202", 5, 7},
        {"P24FJ64GA002", 24, 36},
        {"P33", 715827882, 1073741823},
        {"P24F", 715827883, -1},
        {"P18F4520", 715827883, 715827883},
        // dsPIC30 counts program-address units as PIC24 and dsPIC33 do.
        {"P30F4013", 5, 7},
        {"P30F", 715827883, -1},
        // AVR tables count 2-byte words: shown as bytes, with the same overflow.
        {"ATmega328P", 24, 48},
        {"ATmega16", 1073741823, 2147483646},
        {"ATtiny85", 1073741824, -1},
        {"P16F887", 715827883, 715827883},
        {"xP24", 5, 5},
        {"p24fj", 5, 5},
        {"", 5, 5},
    };
    for (const auto& c : cases) {
        const Lines lines = withRoutines({}, {"0x0 [" + std::to_string(c.size) + "] a"});
        if (c.result < 0) {
            EXPECT_EQ(errorOf(lines, c.device), "Integer overflow") << c.device;
            continue;
        }
        AnalysisResult r = AnalyzeListing(lines, c.device, "");
        // The checked access at(0) turns a missing item into a failed test instead of a read
        // outside the vector.
        EXPECT_EQ(r.Items.at(0).Size, static_cast<std::uint32_t>(c.result)) << c.device << c.size;
    }
}

TEST(Analysis, ErrorsEndTheRunWithTheirMessages) {
    // Holds 254 blanks. With the blank that opens " [1] a" they put "[" at position 256, and after
    // "[1" they put "]" at position 257; both are positions that no longer fit one byte.
    const std::string pad255(254, ' ');
    // Gets 65537 location lines, one more than a run accepts. The table copies the listing, so
    // shortening it after the loop does not change the row.
    Lines tooMany = withRoutines({}, {});
    for (int i = 0; i < 65537; ++i)
        tooMany.push_back("0x0 [1] r" + std::to_string(i));
    // Here the long line stands in the code and the location line is well formed, which shows that
    // code lines have a length limit too.
    Lines longCode = withRoutines({std::string(65536, 'x')}, {"0x0 [1] a"});
    // A size can fail in two ways. Text that is no integer is quoted in the message, as with "12 "
    // or the empty text that "]" before "[" leaves. A number outside the range gives "Range check
    // error", as -1 does. In the rows with $7FFFFFFF the unit m reaches 2 * 2147483647 =
    // 4294967294, which still fits; c adds its 2 only where it has a label, and the sum 4294967296
    // is then too large.
    const struct {
        Lines lines;
        std::string device, message;
    } cases[] = {
        {withRoutines({}, {"0x0 [12 ] a"}), "", "'12 ' is not a valid integer value"},
        {withRoutines({}, {"0x0 [] a"}), "", "'' is not a valid integer value"},
        {withRoutines({}, {"0x0 ]x[ a"}), "", "'' is not a valid integer value"},
        {withRoutines({}, {"0x0 [-1] a"}), "", "Range check error"},
        {withRoutines({}, {"0x0 [$FFFFFFFF] a"}), "", "Range check error"},
        {withRoutines({}, {pad255 + " [1] a"}), "", "Range check error"},        // "[" at 256
        {withRoutines({}, {pad255 + " [ no closing"}), "", "Range check error"}, // even without "]"
        {withRoutines({}, {"[1" + pad255 + "] a"}), "", "Range check error"},    // "]" at 257
        {withRoutines({}, {"0x0 [715827883] a"}), "P33F", "Integer overflow"},
        {longCode, "", "Range check error"},
        {withRoutines({"a:", " " + std::string(255, 'u') + ".c"}, {"0x0 [1] a"}), "",
         "Range check error"},
        {withRoutines({"a:", " m.c", "b:", " m.c"}, {"0x0 [4294967295] a"}), "",
         "'4294967295' is not a valid integer value"},
        {withRoutines({"a:", " m.c", "b:", " m.c"},
                      {"0x0 [$7FFFFFFF] a", "0x0 [$7FFFFFFF] b", "0x0 [2] c"}),
         "", "no error"},
        {withRoutines({"a:", " m.c", "b:", " m.c", "c:", " m.c"},
                      {"0x0 [$7FFFFFFF] a", "0x0 [$7FFFFFFF] b", "0x0 [2] c"}),
         "", "Integer overflow"}, // the unit's sum passes 4294967295
        {tooMany, "", "Range check error"},
    };
    // Some listings here have tens of thousands of lines, so the failure text is cut to 200
    // characters.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.lines, c.device), c.message)
            << testing::PrintToString(c.lines).substr(0, 200);

    tooMany.pop_back(); // 65536 items are still fine
    EXPECT_EQ(AnalyzeListing(tooMany, "", "").Items.size(), 65536u);
}

TEST(LineShapes, LabelsDeclarationsAndSourceReferences) {
    // Shared by all label and declaration rows. It may still hold the name of an earlier row, so
    // it is compared only after the call has returned true.
    std::string name;
    // A label ends in a colon, and what stands before it is the name, blanks included: "Motor :"
    // gives "Motor ". Lines starting with ";" or a capital "L_" are no labels, while "l_12:" is
    // one.
    const struct {
        std::string trimmed;
        bool label;
        std::string name;
    } labels[] = {
        {"Motor_Start:", true, "Motor_Start"},
        {"L_12:", false, ""},
        {"l_12:", true, "l_12"},
        {";x:", false, ""},
        {"Motor :", true, "Motor "},
        {":", true, ""},
        {"x", false, ""},
        {"", false, ""},
    };
    for (const auto& l : labels) {
        EXPECT_EQ(IsLabelLine(l.trimmed, name), l.label) << l.trimmed;
        if (l.label) {
            EXPECT_EQ(name, l.name) << l.trimmed;
        }
    }
    // A declaration needs "::" followed by a blank, and just that one blank is dropped before the
    // name. The first bracket pair is cut out wherever it stands, so "a[1]b [2]" becomes "ab [2]";
    // with "]" before "[" nothing is cut. A tab after the blank, as in quoted source text, rules
    // the line out.
    const struct {
        std::string trimmed;
        bool declaration;
        std::string name;
    } declarations[] = {
        {"X:: Motor_Limit", true, "Motor_Limit"},
        {"X::  Motor_Limit", true, " Motor_Limit"},
        {"X:: Motor_Limit [4]", true, "Motor_Limit"},
        {";Motor.c,9 :: _h [84]", true, "_h"},
        {";,0 :: _initBlock_2 [42]", true, "_initBlock_2"},
        {"X:: a ]b[ ", true, "a ]b["},
        {"X:: a[1]b [2]", true, "ab [2]"},
        {"X::\tY", false, ""},
        {";Motor.c,12 :: \t\tbegin", false, ""},
        {"X::Y", false, ""},
        {"", false, ""},
    };
    for (const auto& d : declarations) {
        EXPECT_EQ(IsDeclarationLine(d.trimmed, name), d.declaration) << d.trimmed;
        if (d.declaration) {
            EXPECT_EQ(name, d.name) << d.trimmed;
        }
    }
    // The first character is dropped unseen, so "Motor.mpas" without a leading blank or semicolon
    // yields "otor". The given extension is searched before the built-in ones, and an extension
    // such as ".inc" counts only when it is given.
    const struct {
        std::string line, ext;
        bool reference;
        std::string unit;
    } references[] = {
        {" Motor.mpas", "", true, "Motor"},
        {"Motor.mpas", "", true, "otor"},
        {";Motor.mpas,12 :: \t\tbegin", ".mpas", true, "Motor"},
        {";__Lib_Delays.c, 14 :: \t\tvoid Delay_100ms() {", ".c", true, "__Lib_Delays"},
        {";Main.cpp,3 ::", "", true, "Main"},
        {" abc.mbas.mpas", ".mpas", true, "abc.mbas"},
        {"  abc.c.mbas", "", true, "abc"},
        {" x.inc,4", ".inc", true, "x"},
        {" x.inc,4", "", false, ""},
        {".c", "", true, "c"}, // the only occurrence was the dropped first character
        {"x.c", "", true, ""},
        {";My Motor.mbas,7 ::", ".mbas", true, "My Motor"},
        {"plain", "", false, ""},
    };
    for (const auto& r : references) {
        EXPECT_EQ(IsSourceReference(r.line, r.ext), r.reference) << r.line;
        if (r.reference) {
            EXPECT_EQ(UnitNameOf(r.line, r.ext), r.unit) << r.line;
        }
    }
    // Dropping the first character leaves "x.c" and 300 times y. Cutting 255 characters from the
    // dot on takes ".c" and 253 of the y, so 300 - 253 = 47 remain.
    EXPECT_EQ(UnitNameOf(" x.c" + std::string(300, 'y'), ""), "x" + std::string(47, 'y'))
        << "255 characters are removed from the extension on";
}

// Each label or declaration looks ahead for the next source reference, and the scan goes on behind
// it. That is why a second label before the same reference gets no unit. In the row with
// duplicates the first item is matched twice: its 5 goes to u and to v, the item keeps the later
// unit, and the total is 10 while the second item's 7 counts nowhere.
TEST(Attribution, Cases) {
    const struct {
        const char* what;
        // Lines before the routines section, which supply the labels, declarations and source
        // references.
        Lines code;
        Lines routines;
        Lines constants; // empty: no constants section
        std::string ext;
        std::vector<Expected> items;
        // The total is added to a unit that already bears the name All__: its own 2 plus the total
        // 2 + 3 gives 7, and no separate entry follows. An empty unit name gets an entry of its
        // own, unlike an item without a unit, which gets none.
        std::vector<std::pair<std::string, std::uint32_t>> modules;
        // Counts the units that routine labels brought in. Units that only a declaration added,
        // such as Lib, Data or Other, are left out, and so is the total.
        std::size_t routineUnits;
    } cases[] = {
        {"lookup ignores case, prefix test does not",
         {"motor_start:", " motor.mpas", "MOTOR_STOP:", " Motor.mpas"},
         {"0x1 [1] Motor_Start", "0x2 [2] Motor_Stop"},
         {},
         "",
         {{"Motor_Start", "", "motor", 1, "$1"}, {"_Stop", "", "Motor", 2, "$2"}},
         {{"motor", 1}, {"Motor", 2}, {"All__", 3}},
         2},
        {"duplicates: the first item takes every match",
         {"a:", " u.c", "a:", " v.c"},
         {"0x1 [5] a", "0x2 [7] a"},
         {},
         "",
         {{"a", "", "v", 5, "$1"}, {"a", "", "", 7, "$2"}},
         {{"u", 5}, {"v", 5}, {"All__", 10}},
         2},
        {"two labels before one reference: the second is passed over",
         {"a:", "b:", " u.c"},
         {"0x1 [1] a", "0x2 [2] b"},
         {},
         "",
         {{"a", "", "u", 1, "$1"}, {"b", "", "", 2, "$2"}},
         {{"u", 1}, {"All__", 1}},
         1},
        {"no reference before the section: later labels stay unattributed",
         {"a:", "x", "b:", "y"},
         {"0x1 [1] a", "0x2 [2] b"},
         {},
         "",
         {{"a", "", "", 1, "$1"}, {"b", "", "", 2, "$2"}},
         {{"All__", 0}},
         0},
        {"a constant declaration finds a routine of the same name",
         {"Main:", " Main.c", "X:: MAIN", " Other.c"},
         {"0x1 [3] Main"},
         {"0x9 [4] MAIN"},
         "",
         {{"", "", "Other", 3, "$1"}, {"", "MAIN", "", 4, "$9"}},
         {{"Main", 3}, {"Other", 3}, {"All__", 6}},
         1},
        {"a unit named All__ takes the total",
         {"a:", " All__.c", ";Lib.c,1 :: k"},
         {"0x1 [2] a"},
         {"0x2 [3] k"},
         "",
         {{"a", "", "All__", 2, "$1"}, {"", "k", "Lib", 3, "$2"}},
         {{"All__", 7}, {"Lib", 3}},
         1},
        {"an empty unit name and a unit of constants only",
         {"a:", "x.c", ";Data.c,1 :: tab"},
         {"0x1 [2] a"},
         {"0x2 [3] tab"},
         "",
         {{"a", "", "", 2, "$1"}, {"", "tab", "Data", 3, "$2"}},
         {{"", 2}, {"Data", 3}, {"All__", 5}},
         1},
        {"the project's extension is searched first",
         {"a:", " abc.mbas.mpas"},
         {"0x1 [1] a"},
         {},
         ".mpas",
         {{"a", "", "abc.mbas", 1, "$1"}},
         {{"abc.mbas", 1}, {"All__", 1}},
         1},
        {"repeated unit prefix is removed once by the analysis",
         {"MainMainX:", " Main.c"},
         {"0x1 [1] MainMainX"},
         {},
         "",
         {{"MainX", "", "Main", 1, "$1"}},
         {{"Main", 1}, {"All__", 1}},
         1},
    };
    for (const auto& c : cases) {
        Lines lines = withRoutines(c.code, c.routines);
        if (!c.constants.empty()) {
            // The blank at the end of this header also shows that the analysis trims the line
            // before comparing. The two lines after it fill the places a section skips.
            lines.insert(lines.end(), {"//** Constants locations ** ", "//", "//---"});
            lines.insert(lines.end(), c.constants.begin(), c.constants.end());
        }
        AnalysisResult r = AnalyzeListing(lines, "", c.ext);
        // Names the row in every failure that follows, including those reported inside
        // expectItems, which knows only the item's index.
        SCOPED_TRACE(c.what);
        expectItems(r.Items, c.items);
        EXPECT_EQ(modulesOf(r), c.modules);
        EXPECT_EQ(r.RoutineUnits, c.routineUnits);
    }
}

TEST(Attribution, HeaderAmongTheLastLinesStopsAtTheListingsEnd) {
    // The constants header is the second last line: its first line lies
    // beyond the listing, so its scan runs to the last line and stops there.
    const Lines lines = {"a:",        "x",           "//** Routines locations **",  "", "",
                         "0x1 [1] a", ";K.c,1 :: k", "//** Constants locations **", "y"};
    AnalysisResult r = AnalyzeListing(lines, "", "");
    ASSERT_EQ(r.Items.size(), 1u);
    // No source reference follows the label a, so the item stays without a unit.
    EXPECT_EQ(r.Items[0].UnitName, "");
    // The declaration of k names the unit K, but no item is called k, so K gets no entry. The
    // total is listed even when it is 0.
    EXPECT_EQ(modulesOf(r), (decltype(modulesOf(r)){{"All__", 0}}));

    // A routines header among the last three lines: a section without
    // location lines, whose scan stops at the listing's last line.
    r = AnalyzeListing(Lines{"a:", "//** Routines locations **", "x"}, "", "");
    // The section counts as present although it holds no location line: HasRoutines depends on the
    // header and not on the items.
    EXPECT_TRUE(r.HasRoutines);
    EXPECT_TRUE(r.Items.empty());
    // The header as the only line, and an empty listing: no section, no run.
    EXPECT_FALSE(AnalyzeListing(Lines{"//** Routines locations **"}, "", "").HasRoutines);
    EXPECT_FALSE(AnalyzeListing(Lines{}, "", "").HasRoutines);
}

TEST(NameList, LookupEqualsTheLinearCaseInsensitiveSearch) {
    // The fixed seed makes every run draw the same names, so a failure can be repeated.
    std::mt19937 random(7);
    // Holds letters in both cases and bytes above 0x7F. Pairs such as \xe9 and \xc9 differ by 0x20
    // just as a and A do, so a lookup that folds them otherwise than TStringList does is caught.
    const std::string alphabet = "aAbB_\xe9\xc9\xff\x9f\xdf\xd7\xf7";
    auto randomName = [&] {
        // One to three characters out of twelve make duplicates and names that differ only in case
        // frequent; longer names would hardly ever meet.
        std::string s(1 + random() % 3, ' ');
        for (char& ch : s)
            ch = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        TNameList names;
        TStringList linear;
        // From 0 to 59 names, so empty lists can occur as well.
        const int n = static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i) {
            std::string name = randomName();
            names.Add(name);
            linear.Add(name);
        }
        for (int probe = 0; probe < 50; ++probe) {
            std::string sought = randomName();
            // With duplicates in the list, both searches must agree on the index and not merely on
            // whether the name is there.
            ASSERT_EQ(names.IndexOf(sought), linear.IndexOf(sought)) << sought;
        }
        // Looked for in the order they were added, and out of it, with a
        // cursor: the same answers.
        std::size_t cursor = 0;
        // The first n probes follow the order of adding and the next n are random. The cursor is
        // not reset in between, so the random probes also start from a position that does not suit
        // them.
        for (int probe = 0; probe < 2 * n; ++probe) {
            std::string sought =
                probe < n ? std::string(linear[static_cast<std::size_t>(probe)]) : randomName();
            // One probe in three is put in upper case, so that hits which rest on ignoring case
            // occur in the ordered half too.
            if (probe % 3 == 1)
                sought = UpperCase(sought);
            ASSERT_EQ(names.IndexOf(sought, cursor), linear.IndexOf(sought)) << sought;
        }
    }
}

// Without a pump the analysis finds sections and candidates from marks made
// in one pass (in two halves at once for a large listing), after the split or
// while the project loads its listing; with one it examines every line. All
// give the same result.
TEST(Analysis, MarkedRunEqualsTheLineByLineRun) {
    // Large enough for the work on two halves to be worth testing, which the short listings above
    // cannot do.
    GeneratorConfig config = ConfigForLines(300000);
    const GeneratedProject generated = GenerateProject(config);
    TStringList lines;
    lines.SetText(generated.Listing);
    const AnalysisResult marked = AnalyzeListing(lines, config.Device, ".c");
    // The pump does nothing itself; passing one is what selects the line-by-line run, the
    // reference for the other two.
    const AnalysisResult pumped = AnalyzeListing(lines, config.Device, ".c", [] {});
    ScratchDir dir;
    // The file gets the same text as the string list, so the run that loads it must reach the same
    // result.
    WriteFile(dir.File("big.lst"), generated.Listing);
    Project project;
    project.UseListing(dir.File("big.lst"), config.Device, ".c");
    ASSERT_EQ(project.LoadListing(), Project::Load::Loaded); // marked while split
    ASSERT_TRUE(project.Analyze());
    // A reference into project, so project has to stay alive and must not be analyzed again before
    // the comparisons are done.
    const AnalysisResult& loaded = project.Current().Analysis;
    ASSERT_TRUE(marked.HasRoutines);
    for (const AnalysisResult* run : {&marked, &loaded}) {
        // Equal counts must be certain before the loop, which indexes both vectors with the same
        // i.
        ASSERT_EQ(run->Items.size(), pumped.Items.size());
        for (std::size_t i = 0; i < run->Items.size(); ++i) {
            const ROMItem& a = run->Items[i];
            const ROMItem& b = pumped.Items[i];
            // Tying the fields compares them all at once, and the index in the message tells which
            // item differs.
            EXPECT_EQ(std::tie(a.RoutineName, a.ConstantName, a.UnitName, a.Size, a.Address),
                      std::tie(b.RoutineName, b.ConstantName, b.UnitName, b.Size, b.Address))
                << i;
        }
        ASSERT_EQ(run->Modules.size(), pumped.Modules.size());
        for (std::size_t m = 0; m < run->Modules.size(); ++m)
            EXPECT_EQ(std::tie(run->Modules[m].Name, run->Modules[m].Size),
                      std::tie(pumped.Modules[m].Name, pumped.Modules[m].Size));
        EXPECT_EQ(run->TotalSize, pumped.TotalSize);
        EXPECT_EQ(run->RoutineUnits, pumped.RoutineUnits);
    }
    std::size_t attributed = 0;
    for (const ROMItem& item : marked.Items)
        attributed += !item.UnitName.empty();
    // Runs that all failed to attribute anything would agree as well. Requiring a unit for more
    // than half of the items shows that the comparison covered real work.
    EXPECT_GT(attributed, marked.Items.size() / 2);
}
