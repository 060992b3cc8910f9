/*
 * Runs the call graph analysis on whole listings: fixtures of several device families, the sample
 * project, listings generated here and malformed ones. The usual path is that AnalyzeListing finds
 * the ROM items and AnalyzeCalls builds the graph from the same listing, the device and those
 * items. Where a listing is known its figures are pinned; elsewhere expectSumsAndTree checks the
 * rules that a graph has to keep whatever its shape. Two tests also do the work beside other work,
 * on a listing or a whole project, and expect the same graph or the same error in each order of
 * steps.
 */
#include "analysis/calls/CallGraph.h"
#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "project/Project.h"
#include "project/ProjectFiles.h"
#include "testkit/Scratch.h"
#include "tests/support/ListingGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

namespace {
// The build has to define this macro; paths are joined to it, so the fixtures are found whatever
// the working directory is.
const std::string source = ZELMORA_SOURCE_DIR;

struct Build {
    std::string device;
    TStringList listing;
    AnalysisResult rom;
    CallAnalysis calls;
};

// The listing is taken from beside the project file, under the same name with .lst.
// ReadProjectFile comes first because it fills in the device and the extension that the analyses
// need.
Build build(const std::string& project) {
    Build b;
    std::string ext;
    ReadProjectFile(source + "/" + project, b.device, ext);
    b.listing.LoadFromFile(ChangeFileExt(source + "/" + project, ".lst"));
    b.rom = AnalyzeListing(b.listing, b.device, ext);
    b.calls = AnalyzeCalls(b.listing, b.device, b.rom.Items);
    return b;
}

// Keeps the order of the nodes given, so comparing the text checks the order of a chain or a cycle
// as well as its members.
std::string names(const CallAnalysis& a, const std::vector<std::uint32_t>& nodes) {
    std::string text;
    for (std::uint32_t n : nodes)
        text += (text.empty() ? "" : " ") + a.Nodes[n].Name;
    return text;
}

// "main 2+ [_main _Tick _Count]": kind, levels with "+" at least, "~"
// unbounded, "?" unknown, and the chain.
std::string entryText(const CallAnalysis& a, const CallEntry& e) {
    const CallDepth& d = e.Depth;
    return std::string(EntryKindName(e.Kind)) + " " + a.Nodes[e.Node].Name + " " +
           std::to_string(d.Levels) + (d.AtLeast ? "+" : "") + (d.Unbounded ? "~" : "") +
           (d.Unknown ? "?" : "") + " [" + names(a, d.Chain) + "]";
}

// The name must be in the graph: the result of Find is dereferenced unchecked.
std::uint64_t retained(const CallAnalysis& a, const std::string& name) {
    return a.Retained[*a.Find(name)];
}

// What holds on every listing: the ROM per source line and the four kinds
// without one add up to every code and data line; each routine's lines in its
// table range add up to its size; the dominator tree's sizes nest.
void expectSumsAndTree(const CallAnalysis& a, bool tableExact) {
    // The start value is a 64-bit zero because accumulate adds in the type of its start value; a
    // plain 0 would add in int.
    std::uint64_t lines =
        std::accumulate(std::begin(a.NoLine), std::end(a.NoLine), std::uint64_t{0});
    for (const SourceLineSize& s : a.Lines)
        lines += s.Size;
    EXPECT_EQ(lines, a.ListedLines);
    std::uint64_t reachable = 0;
    // For each node, the retained sizes of the nodes it immediately dominates. They are gathered
    // in the first loop and compared in a second one, since a dominator may have a lower or a
    // higher index than its children and its sum is complete only after all nodes are seen.
    std::vector<std::uint64_t> children(a.Nodes.size(), 0);
    std::uint64_t rootChildren = 0;
    for (std::uint32_t n = 0; n < a.Nodes.size(); ++n) {
        const CallNode& node = a.Nodes[n];
        // A node without a table range has nothing to compare. Callers pass false for tableExact
        // where the table's sizes need not agree with the code lines.
        if (tableExact && node.Listed && node.RangeSize > 0) {
            EXPECT_EQ(node.RangeSize, node.Size) << node.Name;
        }
        // Unreached nodes stay out of both sums; they would otherwise be added to the root's
        // children, as their dominator is the root too.
        if (!a.Reachable[n])
            continue;
        reachable += node.Size;
        (a.Dominator[n] == CallAnalysis::Root ? rootChildren : children[a.Dominator[n]]) +=
            a.Retained[n];
    }
    for (std::uint32_t n = 0; n < a.Nodes.size(); ++n)
        if (a.Reachable[n]) {
            // A node retains its own size and what its children in the tree retain: a node of 1
            // over children that retain 10, 100 and 11000 retains 11111.
            EXPECT_EQ(a.Retained[n], a.Nodes[n].Size + children[n]) << a.Nodes[n].Name;
            if (a.Dominator[n] != CallAnalysis::Root) {
                EXPECT_GE(a.Retained[a.Dominator[n]], a.Retained[n]) << a.Nodes[n].Name;
            }
        }
    EXPECT_EQ(a.RootRetained, reachable);
    // Every reached node lies under exactly one child of the root, so the children's retained
    // sizes add up to the reached total with nothing counted twice.
    EXPECT_EQ(rootChildren, reachable);
}

// What one fixture must give. The entries are compared in order and in full, while the retained
// sizes are a selection by name.
struct Expected {
    std::string project;
    std::optional<std::uint32_t> hardwareStack;
    std::vector<std::string> entries;
    std::string worst; // levels and marks
    std::size_t indirect;
    std::vector<std::string> cycles;
    std::string unreachable;
    std::vector<std::pair<std::string, std::uint64_t>> retained;
};

// At least four digits, more when the address needs them: 0x100 gives "0x0100" and 0x2913E gives
// "0x2913E". The longest text, "0x" with eight digits and the end mark, takes 11 of the 16
// characters.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string depthText(const CallDepth& d) {
    return std::to_string(d.Levels) + (d.AtLeast ? "+" : "") + (d.Unbounded ? "~" : "") +
           (d.Unknown ? "?" : "");
}
} // namespace

// A jump lengthens a chain without adding a level, a call adds one. So reset reads 2+ in Pump just
// as main does, though its chain is one name longer, while in Panel it reads 2+ against main's 1+.
TEST(CallGraph, EveryFamilysForms) {
    const Expected cases[] = {
        {"tests/fixtures/calls/midrange/Pump.zcp",
         8,
         {"reset (code at 0x0000) 2+ [(code at 0x0000) _main _Tick _Count]",
          "main _main 2+ [_main _Tick _Count]", "interrupt _interrupt 2 [_interrupt _Tick _Count]"},
         "5+",
         1,
         {},
         "_Spare",
         {{"_main", 5 + 4 + 2}, {"_Tick", 4}, {"_Count", 2}, {"(code at 0x0018)", 2}}},
        {"tests/fixtures/calls/pic18/Oven.zcp",
         31,
         {"reset (code at 0x0000) 1~ [(code at 0x0000) _main _Even _Odd]",
          "main _main 1~ [_main _Even _Odd]", "interrupt _irq_high 1 [_irq_high _Heat]",
          "interrupt _irq_low 1? [_irq_low _Scheduler]"},
         "3~?",
         0,
         {"_Even _Odd"},
         "",
         {{"_main", 8 + 8}, {"_Even", 8}, {"_Odd", 4}, {"_Heat", 2}}},
        {"tests/fixtures/calls/p24/Logger.zcp",
         std::nullopt,
         {"reset (code at 0x0000) 2+ [(code at 0x0000) _main _Sample _Log]",
          "main _main 2+ [_main _Sample _Log]",
          "interrupt _T1Interrupt 2 [_T1Interrupt _Sample _Log]"},
         "5+",
         1,
         {},
         "_Unused",
         {{"_main", 12 + 6}, {"_Sample", 4}, {"_Log", 2}}},
        {"tests/fixtures/calls/pic32/Meter.zcp",
         std::nullopt,
         {"reset (code at 0xBFC00000) 2+ [(code at 0xBFC00000) _main _Outer _Count]",
          "main _main 2+ [_main _Outer _Count]", "interrupt _Timer2_ISR 1 [_Timer2_ISR _Count]"},
         "4+",
         1,
         {},
         "_Dead",
         {{"_main", 44 + 16}, {"_Outer", 16}, {"_Count", 8}, {"____SysVT", 8}}},
        {"tests/fixtures/calls/arm/Panel.zcp",
         std::nullopt,
         {"reset (code at 0x08000190) 2+ [(code at 0x08000190) _main _Tick]",
          "main _main 1+ [_main _Tick]", "interrupt _SysTick_Handler 1 [_SysTick_Handler _Tick]"},
         "3+",
         1,
         {},
         "_Unused",
         {{"(code at 0x08000190)", 6}, {"_main", 8}, {"_Tick", 2}}},
        {"tests/fixtures/calls/avr/Clock.zcp",
         std::nullopt,
         {"reset (code at 0x0000) 2+ [(code at 0x0000) _main _Run _Tick]",
          "main _main 2+ [_main _Run _Tick]", "interrupt _Timer0_Ovf 1 [_Timer0_Ovf _Tick]"},
         "4+",
         1,
         {},
         "_Unused",
         {{"_main", 3 + 4 + 7}, {"_Dispatch", 7}, {"_Tick", 3}, {"(code at 0x0080)", 5}}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.project);
        const Build b = build(c.project);
        const CallAnalysis& a = b.calls;
        // Both sides are optionals: a family without a hardware stack must give no value at all,
        // and a value of 0 would not pass for that.
        EXPECT_EQ(a.HardwareStack, c.hardwareStack);
        std::vector<std::string> entries;
        for (const CallEntry& e : a.Entries)
            entries.push_back(entryText(a, e));
        EXPECT_EQ(entries, c.entries);
        // The expected figures fit main's levels, those of the deepest interrupt and one more for
        // the interrupt itself: 2 + 2 + 1 = 5 in Pump. Oven has two interrupts but only one
        // counts, 1 + 1 + 1 = 3, and its marks come from both sides: "~" from main and "?" from
        // the low interrupt.
        EXPECT_EQ(depthText(a.WorstCase()), c.worst);
        EXPECT_EQ(a.Indirect.size(), c.indirect);
        std::vector<std::string> cycles;
        for (const auto& cycle : a.Cycles)
            cycles.push_back(names(a, cycle));
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(names(a, a.Unreachable), c.unreachable);
        for (const auto& [name, size] : c.retained)
            EXPECT_EQ(retained(a, name), size) << name;
        expectSumsAndTree(a, true);
    }
}

TEST(CallGraph, RomPerSourceLine) {
    const CallAnalysis a = build("tests/fixtures/calls/midrange/Pump.zcp").calls;
    std::vector<std::string> lines;
    // The expected list also fixes the order: the largest size first, and lines of equal size by
    // line number.
    for (const SourceLineSize& s : a.Lines)
        lines.push_back(s.File + ":" + std::to_string(s.Line) + " " + std::to_string(s.Size) + " " +
                        s.Text);
    // main's GOTO $+0 past its range still counts to its last line.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Pump.c:11 4 return table[i];", "Pump.c:53 3 goto again;",
                                        "Pump.c:20 2 Count();", "Pump.c:25 2 ticks++;",
                                        "Pump.c:41 2 Tick();", "Pump.c:51 2 Lookup(2);",
                                        "Pump.c:30 1 void Spare() { }", "Pump.c:52 1 Tick();"}));
    const auto kind = [&](NoLineKind k) { return a.NoLine[static_cast<std::size_t>(k)]; };
    EXPECT_EQ(kind(NoLineKind::BeforeFirstReference), 1u); // the interrupt's context save
    EXPECT_EQ(kind(NoLineKind::OutsideTable), 3u);         // reset stub and start-up block
    EXPECT_EQ(kind(NoLineKind::Constant), 1u);
    EXPECT_EQ(kind(NoLineKind::DataInRoutine), 0u);
    // The lines above add up to 4 + 3 + 4 * 2 + 2 * 1 = 17, and the kinds without a line to 1 + 3
    // + 1 + 0 = 5, together 22.
    EXPECT_EQ(a.ListedLines, 22u);

    // Pump has no data inside a routine, so that kind is checked on a listing that has some.
    const CallAnalysis arm = build("tests/fixtures/calls/arm/Panel.zcp").calls;
    EXPECT_EQ(arm.NoLine[static_cast<std::size_t>(NoLineKind::DataInRoutine)], 4u);
    EXPECT_EQ(arm.NoLine[static_cast<std::size_t>(NoLineKind::Constant)], 12u);
}

TEST(CallGraph, SumsHoldOnEveryListingOfOurs) {
    for (const char* project :
         {"examples/Conveyor/Conveyor.mcpds", "tests/fixtures/builds/new/Proj.mppi",
          "tests/fixtures/builds/old/Proj.mppi", "tests/fixtures/ram/midrange/Pump.zcp",
          "tests/fixtures/ram/pic18/Oven.zcp", "tests/fixtures/ram/p24/Logger.zcp",
          "tests/fixtures/ram/p33/Belt.zcp", "tests/fixtures/ram/pic32/Meter.zcp",
          "tests/fixtures/ram/avr/Clock.zcp", "tests/fixtures/ram/arm/Panel.zcp",
          "tests/fixtures/ram/differs/Blink.zcp"}) {
        // The expectations that may fail sit in a shared helper, so the trace is what tells which
        // project a failure belongs to.
        SCOPED_TRACE(project);
        const Build b = build(project);
        // The RAM fixtures were written for RAM: their opcodes are not all
        // as wide as their addresses step, so only the sums and the tree.
        expectSumsAndTree(b.calls, std::string(project).starts_with("examples"));
    }
}

TEST(CallGraph, ConveyorSample) {
    const CallAnalysis a = build("examples/Conveyor/Conveyor.mcpds").calls;
    // The library routine the listing shows no code of is still called.
    EXPECT_EQ(names(a, a.Callees(*a.Find("_Sensors_Read"))), "_ADC1_Get_Sample");
    EXPECT_EQ(names(a, a.Unreachable), "_Timer1_ISR"); // no vector table in the sample
    EXPECT_EQ(depthText(*a.MainDepth()), "2");
    EXPECT_EQ(a.HardwareStack, std::nullopt);
    // A single chain leads there. It runs from the entry to the routine itself with both ends
    // included: three names, two steps, in line with main's depth of 2.
    EXPECT_EQ(a.ChainsTo(*a.Find("_PWM1_Set_Duty")).size(), 1u);
    EXPECT_EQ(names(a, a.ChainsTo(*a.Find("_PWM1_Set_Duty"))[0]),
              "_main _Motor_Start _PWM1_Set_Duty");
}

// The first letters of a name do not settle the depth: P12F508 has 2 levels, P12F675 has 8 and
// P12F1822 has 16. An empty pair of braces stands for no value, not for 0 levels.
TEST(CallGraph, HardwareStackByDevice) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"P10F200", 2},   {"P10F322", 8},       {"P12F508", 2},       {"P12F675", 8},
        {"P12F1822", 16}, {"P16F54", 2},        {"P16F57", 2},        {"P16F526", 2},
        {"P16F887", 8},   {"P16F628A", 8},      {"P16LF1827", 16},    {"P16F1939", 16},
        {"P18F4520", 31}, {"P24FJ64GA002", {}}, {"P33FJ32MC202", {}}, {"P32MX795F512L", {}},
        {"ATmega16", {}}, {"STM32F407VG", {}},
    };
    for (const auto& [device, levels] : cases)
        EXPECT_EQ(HardwareStackOf(device), levels) << device;
}

TEST(CallGraph, AMalformedCodeLineIsNamed) {
    // In turn: a digit that is not hexadecimal, an address with no opcode, an opcode without its
    // 0x, a 0x without digits, and 17 hexadecimal digits, which do not fit in 64 bits.
    for (const char* bad : {"0x00G0\t0x2810  \tGOTO 16", "0x0010", "0x0010\t2810\tGOTO 16",
                            "0x0010\t0x\tGOTO 16", "0x0010\t0x12345678901234567\tNOP"}) {
        TStringList lines{"_main:", bad,  "Symbol List:",    "//** Routines locations **",
                          "//",     "//", "0x0010 [1] _main"};
        try {
            AnalyzeCalls(lines, "P16F887", {});
            // This records a failure when the bad line was accepted, naming the line; without it
            // the loop would pass over a missing error in silence.
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("listing line 2: \"" + std::string(bad) + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(CallGraph, DominatorPropertiesOnGeneratedGraphs) {
    // Random call graphs as PIC18 listings: the tree's sizes nest and the
    // root keeps exactly what it reaches.
    std::uint32_t seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The result is taken
    // from the upper half because the low bits of such a generator repeat after short periods. The
    // seed is fixed, so each run builds the same graphs, and n must not be 0.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20; ++round) {
        // From 3 to 32 routines. The lower bound also keeps the count - 1 passed to next below
        // from being 0.
        const std::uint32_t count = 3 + next(30);
        TStringList lines;
        std::vector<std::string> table;
        std::uint32_t address = 0x100;
        for (std::uint32_t r = 0; r < count; ++r) {
            const std::string name = r == 0 ? "_main" : "_r" + std::to_string(r);
            lines.Add(name + ":");
            lines.Add(";M.c," + std::to_string(r + 1) + " :: x");
            const std::uint32_t start = address;
            // Up to three calls, each to _r1 or higher, so nothing calls _main. A routine may call
            // itself or an earlier one, and some may be called by none, which brings cycles and
            // unreached code into the graphs.
            for (std::uint32_t k = next(4); k > 0; --k) {
                lines.Add(hex(address) + "\t0xD800  \tRCALL\t_r" +
                          std::to_string(1 + next(count - 1)));
                address += 2;
            }
            lines.Add(hex(address) + "\t0x0012  \tRETURN\t0");
            address += 2;
            lines.Add("; end of " + name);
            // The range is written from the addresses just used, so it equals the routine's code
            // exactly: three calls and a return make 8. That is why the check below can ask for
            // exact table sizes.
            table.push_back(hex(start) + " [" + std::to_string(address - start) + "] " + name);
        }
        lines.Add("Symbol List:");
        lines.Add("//** Routines locations **");
        lines.Add("//");
        lines.Add("//");
        for (const std::string& t : table)
            lines.Add(t);
        const AnalysisResult rom = AnalyzeListing(lines, "P18F4520", ".c");
        const CallAnalysis a = AnalyzeCalls(lines, "P18F4520", rom.Items);
        SCOPED_TRACE(round);
        expectSumsAndTree(a, true);
    }
}

TEST(CallGraph, ALargeListingReadsAsOne) {
    // Long enough to be read in two halves at once: routine r calls 2r+1
    // and 2r+2, a tree from main, its routines spread over the listing in
    // a stride's order. The halves must meet as one listing, the
    // code part end at the mark (or without it at the table), and a
    // malformed line be named in either half, but not past the mark.
    constexpr std::uint32_t routines = 42000;
    struct Case {
        std::size_t badAt; // the listing line (0-based) a malformed line goes before; 0 none
        bool mark;
        std::size_t namedLine; // 1-based; 0 when no error
    };
    // Exactly 209999: each routine has four lines besides its calls, and a tree of 42000 routines
    // has 41999 calls. A quarter of codeLines is 52500 and three quarters 157500, so the malformed
    // line falls once into each half.
    const std::size_t codeLines = 5 * routines; // about: the lines before the mark
    const Case cases[] = {
        {0, true, 0},
        {0, false, 0},
        {codeLines / 4, true, codeLines / 4 + 1},
        {codeLines * 3 / 4, false, codeLines * 3 / 4 + 1},
        {SIZE_MAX, true, 0}, // after the mark
    };
    for (const Case& c : cases) {
        std::vector<std::string> code, table;
        std::uint32_t address = 0x100;
        for (std::uint32_t k = 0; k < routines; ++k) {
            // As the two numbers share no factor, each routine comes up exactly once: 0, 7919,
            // 15838 and so on, with _main first. The largest product, 41999 * 7919, still fits in
            // 32 bits.
            const std::uint32_t r = k * 7919 % routines; // 7919 is prime to routines
            const std::string name = r == 0 ? "_main" : "_r" + std::to_string(r);
            code.push_back(name + ":");
            code.push_back(";M.c," + std::to_string(r + 1) + " :: x");
            const std::uint32_t start = address;
            // Routine 20999 calls only 41999, as 42000 would be past the end; the routines after
            // it call nothing.
            for (std::uint32_t callee : {2 * r + 1, 2 * r + 2})
                if (callee < routines) {
                    code.push_back(hex(address) + "\t0xD800  \tRCALL\t_r" + std::to_string(callee));
                    address += 2;
                }
            code.push_back(hex(address) + "\t0x0012  \tRETURN\t0");
            address += 2;
            code.push_back("; end of " + name);
            table.push_back(hex(start) + " [" + std::to_string(address - start) + "] " + name);
        }
        const std::string bad = "0x0010\t0xZZ\tNOP";
        // SIZE_MAX is no position here: it asks for the bad line after the mark and is handled
        // further down. Inserted before index i, the line becomes line i + 1 counted from 1, which
        // is what namedLine holds.
        if (c.badAt != 0 && c.badAt != SIZE_MAX)
            code.insert(code.begin() + static_cast<std::ptrdiff_t>(c.badAt), bad);
        std::string text;
        for (const std::string& line : code)
            text += line + "\n";
        // Without the mark, the header of the routines table has to end the code part.
        if (c.mark)
            text += std::string(SymbolListMark) + "\n";
        // This line is as malformed as the others, but it lies past the mark, where it must not be
        // read as code.
        if (c.badAt == SIZE_MAX)
            text += bad + "\n";
        text += std::string(RoutinesHeader) + "\n//\n//\n";
        for (const std::string& line : table)
            text += line + "\n";
        TStringList lines;
        lines.SetText(text);
        SCOPED_TRACE(c.badAt);
        // After the items, or beside: while they are found, with them
        // complete before the code is read, or after. The same graph, the
        // same error.
        enum class Way { After, WhileFound, ItemsFirst, CodeFirst };
        for (const Way way : {Way::After, Way::WhileFound, Way::ItemsFirst, Way::CodeFirst}) {
            SCOPED_TRACE(static_cast<int>(way));
            AnalysisResult rom;
            if (way != Way::WhileFound)
                rom = AnalyzeListing(lines, "P18F4520", ".c");
            try {
                const CallAnalysis a = [&] {
                    if (way == Way::After)
                        return AnalyzeCalls(lines, "P18F4520", rom.Items);
                    // For WhileFound the items are still empty at this point and rom is assigned
                    // only afterwards, so rom is declared outside the lambda and outlives calls.
                    // In each way ItemsComplete is called once the items are there, and Take comes
                    // last.
                    CallsBeside calls(lines, "P18F4520", rom.Items);
                    if (way == Way::WhileFound)
                        rom = AnalyzeListing(lines, "P18F4520", ".c");
                    // Holds back ItemsComplete until WaitFor reports true, so that the items are
                    // declared complete only after that.
                    if (way == Way::CodeFirst)
                        while (!calls.WaitFor(1000)) {
                        }
                    calls.ItemsComplete();
                    return calls.Take();
                }();
                // Reached only when nothing was thrown, which is right just for the cases that
                // name no line.
                EXPECT_EQ(c.namedLine, 0u);
                expectSumsAndTree(a, true);
                EXPECT_EQ(a.Nodes.size(), routines);
                EXPECT_EQ(a.Lines.size(), routines);
                // 42000 returns and 41999 calls of 2 each make 167998, the distance from the first
                // address to the end.
                EXPECT_EQ(a.ListedLines, address - 0x100);
                EXPECT_TRUE(a.Unreachable.empty());
                ASSERT_TRUE(a.MainDepth());
                EXPECT_EQ(a.MainDepth()->Levels, 15u); // 2^15 <= 42000 < 2^16
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find("listing line " + std::to_string(c.namedLine) +
                                                     ": \"" + bad + "\""),
                          std::string::npos)
                    << e.what();
            }
        }
        // Left before the items are complete: it is waited for, and nothing else.
        const ROMItems none;
        { CallsBeside abandoned(lines, "P18F4520", none); }
    }
}

TEST(CallGraph, AProjectWorksItOutBesideRam) {
    // On threads of its own beside RAM, started with the analysis as the
    // window does or after it, taken with the result, or by a handler that a
    // pump runs meanwhile; or in turn: the same graph and the same RAM; a
    // malformed code line is the graph's error and leaves RAM whole.
    ScratchDir dir;
    GeneratedProject generated = GenerateProject(ConfigForLines(20000));
    enum class Way { InTurn, RamBeside, FromTheAnalysis, TakenWithTheResult, TakenByAPump };
    // The good round has to come first: the bad one changes the generated listing in place.
    for (const bool malformed : {false, true}) {
        SCOPED_TRACE(malformed);
        if (malformed)
            generated.Listing.insert(generated.Listing.find("\n0x") + 1, "0x0010\t0xZZ\tNOP\n");
        const std::string path = WriteProject(generated, dir.Path(), malformed ? "Bad" : "Good");
        // Takes a fresh project through the same steps up to the analysis, so the ways differ only
        // in when the graph is started and who takes it.
        const auto analyzed = [&](Way way) {
            Project project;
            project.Discover(path);
            EXPECT_EQ(project.LoadListing(), Project::Load::Loaded);
            project.ReadLog();
            // RamBeside and FromTheAnalysis end in the same AnalyzeRamBesideCalls below; what sets
            // them apart is whether Analyze has already started the graph.
            const bool fromTheAnalysis = way != Way::InTurn && way != Way::RamBeside;
            project.Analyze({}, {}, fromTheAnalysis ? RunCalls::Analyze : RunCalls::Skip);
            if (way == Way::InTurn) {
                project.AnalyzeRam();
                project.AnalyzeCalls();
            } else if (way == Way::TakenWithTheResult) {
                // AnalyzeCalls is not called in this way: the graph started by Analyze has to be
                // in the result that TakeCurrent gives.
                project.AnalyzeRam();
            } else if (way == Way::TakenByAPump) {
                // As the window goes on: RAM, then the graph waited for.
                int pumps = 0;
                // The second pump calls AnalyzeCalls while AnalyzeRam or the outer AnalyzeCalls is
                // still running, so the project must bear being entered again from its own
                // handler. The count checked below proves that this really happened.
                const auto pump = [&] {
                    if (++pumps == 2)
                        project.AnalyzeCalls(); // as Calls... does
                };
                project.AnalyzeRam(pump);
                project.AnalyzeCalls(pump);
                EXPECT_GE(pumps, 2);
            } else {
                project.AnalyzeRamBesideCalls([] {});
            }
            return project.TakeCurrent();
        };
        const ProjectResult inTurn = analyzed(Way::InTurn);
        for (const Way way :
             {Way::RamBeside, Way::FromTheAnalysis, Way::TakenWithTheResult, Way::TakenByAPump}) {
            SCOPED_TRACE(static_cast<int>(way));
            const ProjectResult beside = analyzed(way);
            EXPECT_TRUE(beside.RamAnalyzed && beside.CallsAnalyzed);
            EXPECT_GT(beside.Ram.Used, 0u);
            EXPECT_EQ(beside.Ram.Used, inTurn.Ram.Used);
            EXPECT_EQ(beside.Ram.Variables.size(), inTurn.Ram.Variables.size());
            // Both are compared in the good round as well, where a way that reports an error of
            // its own would show up here.
            EXPECT_EQ(beside.CallsError, inTurn.CallsError);
            // An assertion that ends the test, since the lines below dereference both graphs. A
            // malformed listing must leave no graph at all, not a partial one.
            ASSERT_EQ(beside.Calls == nullptr, malformed);
            ASSERT_EQ(inTurn.Calls == nullptr, malformed);
            if (malformed) {
                EXPECT_NE(beside.CallsError.find("0xZZ"), std::string::npos) << beside.CallsError;
                continue;
            }
            expectSumsAndTree(*beside.Calls, false);
            EXPECT_EQ(beside.Calls->Nodes.size(), inTurn.Calls->Nodes.size());
            EXPECT_EQ(beside.Calls->ListedLines, inTurn.Calls->ListedLines);
            EXPECT_EQ(beside.Calls->Unreachable, inTurn.Calls->Unreachable);
            EXPECT_EQ(entryText(*beside.Calls, beside.Calls->Entries.at(0)),
                      entryText(*inTurn.Calls, inTurn.Calls->Entries.at(0)));
        }
    }
}

// Two forms are covered: RCALL with no operand column, and BRA with a tab but nothing after it.
TEST(CallGraph, AJumpWithoutATargetGoesNowhere) {
    // An empty target is looked up as a name like any other.
    TStringList lines{"_main:",
                      ";M.c,1 :: x",
                      "0x0100\t0xD800  \tRCALL",
                      "0x0102\t0xD800  \tBRA\t",
                      "0x0104\t0x0012  \tRETURN\t0",
                      "; end of _main",
                      "Symbol List:",
                      "//** Routines locations **",
                      "//",
                      "//",
                      "0x0100 [6] _main"};
    const CallAnalysis a = AnalyzeCalls(lines, "P18F4520", {});
    ASSERT_EQ(a.Nodes.size(), 1u);
    // Neither instruction makes an edge, not even one to the routine itself, yet both still count
    // as code: three instructions of 2 make 6.
    EXPECT_TRUE(a.Nodes[0].Out.empty());
    EXPECT_EQ(a.ListedLines, 6u);
}

TEST(CallGraph, ALocalCallAddsALevelAndJumpsAddNone) {
    // Lib calls a label inside itself; Stub only jumps on to Lib.
    TStringList lines{"_Lib:",
                      ";Lib.c,1 :: x",
                      "0x0100\t0xD801  \tRCALL\tL_Lib_inner",
                      "0x0102\t0x0012  \tRETURN\t0",
                      "L_Lib_inner:",
                      "0x0104\t0x0012  \tRETURN\t0",
                      "; end of _Lib",
                      "_Stub:",
                      ";Lib.c,5 :: y",
                      "0x0106\t0xD7FC  \tBRA\t_Lib",
                      "; end of _Stub",
                      "_main:",
                      ";M.c,1 :: z",
                      "0x0108\t0xDFFE  \tRCALL\t_Stub",
                      "0x010A\t0xD7FF  \tBRA\t$+0",
                      "; end of _main",
                      "Symbol List:",
                      "//** Routines locations **",
                      "//",
                      "//",
                      "0x0100 [6] _Lib",
                      "0x0106 [2] _Stub",
                      "0x0108 [4] _main"};
    const AnalysisResult rom = AnalyzeListing(lines, "P18F4520", ".c");
    const CallAnalysis a = AnalyzeCalls(lines, "P18F4520", rom.Items);
    // The call to the inner label counts as one level although the label is no callee. Stub's jump
    // adds nothing to that 1, and main's call to Stub makes it 2.
    EXPECT_EQ(depthText(a.Depths[*a.Find("_Lib")]), "1");
    EXPECT_EQ(depthText(a.Depths[*a.Find("_Stub")]), "1");
    EXPECT_EQ(depthText(*a.MainDepth()), "2");
    // The local call adds a level but no name, so the chain stops at _Lib.
    EXPECT_EQ(names(a, a.MainDepth()->Chain), "_main _Stub _Lib");
    // main's last instruction branches to itself, and a jump makes no recursion.
    EXPECT_TRUE(a.Cycles.empty());
    expectSumsAndTree(a, true);
}

TEST(CallGraph, ShuffledLinesNeverCrash) {
    // Pieces of every family's forms in any order: the analysis ends with a
    // result whose sums hold, or with an error naming a line.
    const char* const pieces[] = {
        "_main:",
        "_f:",
        "L_x:",
        "; end of _main",
        "; end of _f",
        ";M.c,3 :: a",
        ";M.c, 0 :: ",
        "0x0010\t0x2810  \tGOTO\t16",
        "0x0012\t0x2000  \tCALL\t_f+0",
        "0x0014\t0x0008  \tRETURN",
        "0x0016\t0x9409  \tIJMP",
        "0x0018\t0x03E00008  \tJR\tR26",
        "0x001C\t0xE7FE  \tB\t#-4",
        "0x0020\t0x4798  \tBLX\tR3",
        "0x0022\t0xD7FF  \tBRA\t$-2",
        "0x0024\t0x0082  \tMOVWF\tPCL+0",
        "0x0026\t0x1234  \t;_f+0",
        "0x0028\t0x20000000  \t\t_f+0",
        "0x002C\t0x0001  \t12345",
        "0xFFFFFFFF\t0x0008  \tRET",
        "0x0030\t0xE4E9  \tLDI\tR30, 73",
        "0x0032\t0xE0F0  \tLDI\tR31, 0",
        "0x0034\t0x9509  \tICALL",
        "0x0036\t0xCFF0FFFD  \tMOVFF\t_n+0, TOSL+0",
        "",
        "0x0038\t0x07FFFF  \tRCALL\t$+99999999999999999999",
        "0x003A\t0x0008  \tCALL\t#",
    };
    const char* const devices[] = {"P16F887",       "P18F4520", "P24FJ64GA002",
                                   "P32MX795F512L", "ATmega16", "STM32F407VG"};
    std::uint32_t seed = 99;
    // The seed is fixed here too, so a failing round comes back with the same lines and device on
    // the next run.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 200; ++round) {
        TStringList lines;
        // Between 0 and 39 pieces, so a listing may have no code at all, and the same label or
        // address may occur several times.
        for (std::uint32_t k = next(40); k > 0; --k)
            lines.Add(pieces[next(std::size(pieces))]);
        lines.Add("Symbol List:");
        lines.Add("//** Routines locations **");
        lines.Add("//");
        lines.Add("//");
        // The sizes are random and need not agree with the code above, so the sums are checked
        // without the table ranges.
        lines.Add("0x0010 [" + std::to_string(next(40)) + "] _main");
        lines.Add("0x0012 [" + std::to_string(next(40)) + "] _f");
        // Chosen apart from the pieces, so the forms of one family are also read under the rules
        // of another.
        const char* device = devices[next(std::size(devices))];
        SCOPED_TRACE(std::to_string(round) + " " + device);
        const AnalysisResult rom = AnalyzeListing(lines, device, ".c");
        const CallAnalysis a = AnalyzeCalls(lines, device, rom.Items);
        expectSumsAndTree(a, false);
        // The returned text is not looked at; the point is that every node, however odd its lines,
        // can be asked for its listing.
        for (std::uint32_t n = 0; n < a.Nodes.size(); ++n)
            RoutineListing(lines, a, n);
    }
}
