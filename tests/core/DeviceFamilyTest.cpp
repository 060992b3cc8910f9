// Each family's rules table, asked directly: no listing.

#include "analysis/code/CodeLine.h"
#include "analysis/device/Family.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A family paired with one device name, so that a table can be reached both by its enumerator and
// by the name.
struct Family {
    DeviceFamily family;
    const char* device; // a device name of the family
};
// The loops over all families run on this list. A family added to the enumeration but not here
// would go unchecked by them.
const Family families[] = {
    {DeviceFamily::MidRange8, "P16F877A"},
    {DeviceFamily::Pic18, "P18F4520"},
    {DeviceFamily::Pic16Bit, "P33FJ128MC802"},
    {DeviceFamily::Pic32, "P32MX460F512L"},
    {DeviceFamily::Avr, "ATmega8"},
    {DeviceFamily::Arm, "STM32F407VG"},
};

const CodeRules& codeOf(DeviceFamily family) {
    return RulesOf(family).code;
}

// What the text after an opcode does, and where it goes.
struct Decoded {
    // The operation decides whether the target means anything: it is compared for calls, jumps and
    // branches, not for returns or None.
    Op op;
    std::string target;
};
// Follows the decoder's own order: first the mnemonic, then the operation from it and its
// operands, then the target from the same two. The operands are split into room, which therefore
// has to live as long as ops. The target is copied into a string, so the result does not depend on
// these locals.
Decoded decoded(DeviceFamily family, std::string_view text) {
    const CodeRules& rules = codeOf(family);
    const Mnemonic m = code::mnemonicOf(rules, text);
    Operands room;
    const LazyOperands ops(m.tail, code::splitOperands, room);
    const Op op = rules.opOf(m, ops);
    return {op, std::string(rules.targetOf(m, ops))};
}

// In Op's order.
const char* opName(Op op) {
    // Indexed by the enumerator's value, so a new Op needs its name at the same position; without
    // it the lookup would run past the array. Comparing names makes a failure readable.
    static const char* const names[] = {"none", "call", "jump", "branch", "return"};
    return names[static_cast<std::size_t>(op)];
}

} // namespace

TEST(DeviceFamily, EachTableIsItsFamilysAndTheDeviceNamesPickIt) {
    for (const Family& f : families) {
        EXPECT_EQ(RulesOf(f.family).family, f.family) << f.device;
        // Addresses are compared, not contents: a device name has to lead to the very same table
        // object as its family, not to an equal copy.
        EXPECT_EQ(&RulesOf(std::string_view(f.device)), &RulesOf(f.family)) << f.device;
    }
}

TEST(DeviceFamily, MnemonicsToOperationsAndTheirTargets) {
    using enum DeviceFamily;
    // One mnemonic can mean different things. BRA is None on MidRange8, a jump on Pic18, and on
    // Pic16Bit a jump with one operand but a branch with a condition before the label. Operands
    // also decide JR RA against JR R25, BX LR against BX R3, and POP, which returns only if its
    // list holds PC or R15. ICALL and EIJMP have no operand, so their target is the fixed name Z.
    // MOVWF PCL+0 is None here, since a write to PCL has its own rule, pcWrite.
    const struct {
        DeviceFamily family;
        const char* text;
        Op op;
        const char* target; // of a call, jump or branch
    } cases[] = {
        {MidRange8, "CALL\t_Tick", Op::Call, "_Tick"},
        {MidRange8, "call _Tick", Op::Call, "_Tick"},
        {MidRange8, "GOTO\tL_end, 0", Op::Jump, "L_end"},
        {MidRange8, "RETLW\t3", Op::Return, ""},
        {MidRange8, "RETFIE", Op::Return, ""},
        {MidRange8, "BRA\tL_x", Op::None, ""},
        {MidRange8, "MOVWF\tPCL+0", Op::None, ""},
        {Pic18, "RCALL\t_Tick", Op::Call, "_Tick"},
        {Pic18, "BRA\tL_loop", Op::Jump, "L_loop"},
        {Pic18, "BNZ\tL_loop", Op::Branch, "L_loop"},
        {Pic18, "BNOV\tL_loop", Op::Branch, "L_loop"},
        {Pic18, "RETFIE\t1", Op::Return, ""},
        {Pic18, "CALLW", Op::None, ""},
        {Pic16Bit, "CALL\t_Tick", Op::Call, "_Tick"},
        {Pic16Bit, "RCALL\t_Tick", Op::Call, "_Tick"},
        {Pic16Bit, "BRA\tL_loop", Op::Jump, "L_loop"},
        {Pic16Bit, "BRA\tZ, L_loop", Op::Branch, "L_loop"},
        {Pic16Bit, "CALL\tW2", Op::Call, "W2"},
        {Pic16Bit, "RETURN", Op::Return, ""},
        {Pic32, "JAL\t_Tick+0", Op::Call, "_Tick+0"},
        {Pic32, "JALR\tRA, R25", Op::Call, "R25"},
        {Pic32, "J\t_main", Op::Jump, "_main"},
        {Pic32, "JR\tRA", Op::Return, ""},
        {Pic32, "JR\tR25", Op::Jump, "R25"},
        {Pic32, "BEQ\tR2, R0, L_end", Op::Branch, "L_end"},
        {Pic32, "ERET", Op::Return, ""},
        {Avr, "RCALL\t_Tick", Op::Call, "_Tick"},
        {Avr, "CALL\t_Tick", Op::Call, "_Tick"},
        {Avr, "ICALL", Op::Call, "Z"},
        {Avr, "EIJMP", Op::Jump, "Z"},
        {Avr, "RJMP\tL_loop", Op::Jump, "L_loop"},
        {Avr, "BRNE\tL_loop", Op::Branch, "L_loop"},
        {Avr, "brbs\t1, L_loop", Op::Branch, "L_loop"}, // any BR..., any case
        {Avr, "BR\tL_loop", Op::None, ""},
        {Avr, "RETI", Op::Return, ""},
        {Arm, "BL\t_Tick", Op::Call, "_Tick"},
        {Arm, "BL.W\t_Tick", Op::Call, "_Tick"},
        {Arm, "B.N\tL_loop", Op::Jump, "L_loop"},
        {Arm, "BX\tLR", Op::Return, ""},
        {Arm, "BX\tR3", Op::Jump, "R3"},
        {Arm, "BNE\t#-8", Op::Branch, "#-8"},
        {Arm, "CBZ\tR0, L_end", Op::Branch, "L_end"},
        {Arm, "POP\t(R4, PC)", Op::Return, ""},
        {Arm, "POP\t(R4, R15)", Op::Return, ""},
        {Arm, "POP\t(R4, R5)", Op::None, ""},
        {Arm, "CALL\t_Tick", Op::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(static_cast<int>(c.family)));
        const Decoded d = decoded(c.family, c.text);
        EXPECT_STREQ(opName(d.op), opName(c.op));
        // A target may still come back for the other operations, but it has no meaning there and
        // is left out of the comparison.
        if (c.op == Op::Call || c.op == Op::Jump || c.op == Op::Branch) {
            EXPECT_EQ(d.target, c.target);
        }
    }
}

TEST(DeviceFamily, RegisterNames) {
    using enum DeviceFamily;
    // Numbered registers have an upper bound per family: W15, R31 on Pic32 and Avr, R15 on Arm.
    // The name must match to its end, so R1x is refused. Aliases belong to their family: RA is a
    // register on Pic32 but not on Arm, and LR the other way round. A false answer matters as much
    // as a true one, since such a name can then be taken for a symbol.
    const struct {
        DeviceFamily family;
        const char* name;
        bool isRegister;
    } cases[] = {
        {MidRange8, "W", false}, {MidRange8, "R1", false}, {Pic18, "W0", false},
        {Pic16Bit, "W0", true},  {Pic16Bit, "W15", true},  {Pic16Bit, "W16", false},
        {Pic16Bit, "W", false},  {Pic16Bit, "R1", false},  {Pic32, "R0", true},
        {Pic32, "R31", true},    {Pic32, "R32", false},    {Pic32, "RA", true},
        {Pic32, "SP", true},     {Pic32, "GP", true},      {Pic32, "FP", true},
        {Pic32, "LR", false},    {Avr, "R31", true},       {Avr, "R32", false},
        {Avr, "Z", true},        {Avr, "X", false},        {Arm, "R15", true},
        {Arm, "R16", false},     {Arm, "LR", true},        {Arm, "PC", true},
        {Arm, "SP", true},       {Arm, "IP", true},        {Arm, "RA", false},
        {Arm, "R1x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOf(c.family).isRegister(c.name), c.isRegister)
            << c.name << " on " << static_cast<int>(c.family);
}

// The listing's units: a code line's size by its hex digits, how many listing
// addresses one unit of the tables' sizes spans, and a numeric target's scale.
TEST(DeviceFamily, LineSizesAndAddressUnits) {
    using enum DeviceFamily;
    // Sizes follow each family's address units, not simply the bytes in the digits. On Pic16Bit
    // six digits are one instruction of 2 units and twelve are 4, yet four digits also give 2. On
    // MidRange8 both lengths give 1, while Avr counts words, so eight digits are 2.
    const struct {
        DeviceFamily family;
        std::size_t digits;
        std::uint32_t size;
    } sizes[] = {
        {MidRange8, 4, 1}, {MidRange8, 8, 1}, {Pic18, 4, 2},    {Pic18, 8, 4}, {Pic16Bit, 6, 2},
        {Pic16Bit, 12, 4}, {Pic16Bit, 4, 2},  {Pic16Bit, 8, 4}, {Pic32, 8, 4}, {Pic32, 4, 2},
        {Avr, 4, 1},       {Avr, 8, 2},       {Arm, 4, 2},      {Arm, 8, 4},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(codeOf(s.family).lineSize(s.digits), s.size)
            << s.digits << " digits on " << static_cast<int>(s.family);
    // Avr is the one family with factors of 2: a size of 3 words spans 6 listing addresses, and
    // numeric targets are scaled likewise. Pic32 alone has a delay slot, the instruction after a
    // jump that still runs. hashOffsetFrom has a value just for Arm, where a branch can be written
    // with a target such as #-8.
    const struct {
        DeviceFamily family;
        std::uint64_t addressesPerUnit, numericTargetScale;
        bool literalPools, dotted;
        std::uint32_t delaySlots;
        std::optional<std::uint64_t> hashOffsetFrom;
    } units[] = {
        {MidRange8, 1, 1, false, false, 0, std::nullopt},
        {Pic18, 1, 1, false, false, 0, std::nullopt},
        {Pic16Bit, 1, 1, false, false, 0, std::nullopt},
        {Pic32, 1, 1, true, false, 1, std::nullopt},
        {Avr, 2, 2, false, false, 0, std::nullopt}, // the tables count words, the lines bytes
        {Arm, 1, 1, true, true, 0, 4},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(static_cast<int>(u.family));
        const CodeRules& rules = codeOf(u.family);
        EXPECT_EQ(rules.addressesPerUnit, u.addressesPerUnit);
        EXPECT_EQ(rules.numericTargetScale, u.numericTargetScale);
        EXPECT_EQ(rules.literalPools, u.literalPools);
        EXPECT_EQ(rules.dottedMnemonics, u.dotted);
        EXPECT_EQ(rules.delaySlots, u.delaySlots);
        EXPECT_EQ(rules.hashOffsetFrom, u.hashOffsetFrom);
    }
}

// A task switch writes the 8-bit PICs' return stack top; a write to PCL is a
// computed jump on the mid-range.
TEST(DeviceFamily, StackTopAndProgramCounterWrites) {
    // Families without these rules must have empty lists and no pcWrite, so that an ordinary store
    // is never taken for a stack or counter write there.
    for (const Family& f : families) {
        const CodeRules& rules = codeOf(f.family);
        const bool eightBit =
            f.family == DeviceFamily::MidRange8 || f.family == DeviceFamily::Pic18;
        EXPECT_EQ(rules.stackTopWrites.size(), eightBit ? 4u : 0u) << f.device;
        EXPECT_EQ(rules.stackTop.size(), eightBit ? 3u : 0u) << f.device;
        EXPECT_EQ(rules.pcWrite.has_value(), f.family == DeviceFamily::MidRange8) << f.device;
    }
    const CodeRules& pic18 = codeOf(DeviceFamily::Pic18);
    // MOVFF is expected as the last entry. Operands count from zero, so 1 is the destination, and
    // a MOVFF that merely reads TOSL as its source does not match.
    const RegisterWrite movff = pic18.stackTopWrites.back();
    EXPECT_EQ(movff.mnemonic, MnemonicKey("MOVFF"));
    EXPECT_EQ(movff.operand, 1u); // MOVFF _next+0, TOSL+0 writes its second
    const CodeRules& mid = codeOf(DeviceFamily::MidRange8);
    EXPECT_EQ(mid.pcWrite->mnemonic, MnemonicKey("MOVWF"));
    EXPECT_EQ(mid.pcName, "PCL");
}

TEST(DeviceFamily, RegisterLoadsBeforeAnIndirectCall) {
    // Decodes one line and asks the family's rule what it does to the given register, the question
    // put to each instruction when looking for the value an indirect call will use.
    const auto step = [](DeviceFamily family, std::string_view text, std::string_view reg) {
        const code::Instruction in = code::decode(codeOf(family), text);
        return codeOf(family).loads.step(in.mnemonic, in.operands, reg);
    };
    const RegisterLoads& avr = codeOf(DeviceFamily::Avr).loads;
    // The rule is optional, so its presence is asserted before it is called. Avr accepts the pair
    // by the name Z, which is also the target ICALL reports, and not by one of its halves, R30.
    ASSERT_TRUE(avr.loads);
    EXPECT_TRUE(avr.loads("Z"));
    EXPECT_FALSE(avr.loads("R30"));
    const RegisterLoads& pic32 = codeOf(DeviceFamily::Pic32).loads;
    ASSERT_TRUE(pic32.loads);
    EXPECT_TRUE(pic32.loads("R25"));
    // These four have no rule at all, which differs from having one that answers no.
    for (DeviceFamily f :
         {DeviceFamily::MidRange8, DeviceFamily::Pic18, DeviceFamily::Pic16Bit, DeviceFamily::Arm})
        EXPECT_FALSE(codeOf(f).loads.loads) << static_cast<int>(f);

    // Value gives one half of the register, with low telling which: R30 is Z's low half and R31
    // its high one. LastValue ends the search, because LUI sets the whole register and nothing
    // earlier can matter. Skip leaves the register alone; PUSH and CPI merely read it. Stop means
    // it is changed in a way that gives no constant, as by MOV, LW or an LDI without its value.
    // The number is the value without its leading #.
    const struct {
        DeviceFamily family;
        const char* text;
        const char* reg;
        LoadStep::What what;
        bool low;
        const char* value;
        const char* number;
    } cases[] = {
        {DeviceFamily::Avr, "LDI\tR30, 73", "Z", LoadStep::Value, true, "73", "73"},
        {DeviceFamily::Avr, "LDI\tR31, hi_addr(_Tick+0)", "Z", LoadStep::Value, false,
         "hi_addr(_Tick+0)", "hi_addr(_Tick+0)"},
        {DeviceFamily::Avr, "PUSH\tR30", "Z", LoadStep::Skip, false, "", ""},
        {DeviceFamily::Avr, "CPI\tR31, 0", "Z", LoadStep::Skip, false, "", ""},
        {DeviceFamily::Avr, "LDI\tR16, 3", "Z", LoadStep::Skip, false, "", ""},
        {DeviceFamily::Avr, "MOV\tR30, R1", "Z", LoadStep::Stop, false, "", ""},
        {DeviceFamily::Avr, "LDI\tR30", "Z", LoadStep::Stop, false, "", ""},
        {DeviceFamily::Pic32, "LUI\tR2, #hi_addr(_Count+0)", "R2", LoadStep::LastValue, false,
         "#hi_addr(_Count+0)", "hi_addr(_Count+0)"},
        {DeviceFamily::Pic32, "ORI\tR2, R2, #256", "R2", LoadStep::Value, true, "#256", "256"},
        {DeviceFamily::Pic32, "LW\tR2, 0(R3)", "R2", LoadStep::Stop, false, "", ""},
        {DeviceFamily::Pic32, "ADDIU\tR3, R3, 1", "R2", LoadStep::Skip, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LoadStep s = step(c.family, c.text, c.reg);
        EXPECT_EQ(s.what, c.what);
        // After Skip or Stop the other fields carry nothing, so the blanks in those rows are not
        // compared.
        if (s.what == LoadStep::Value || s.what == LoadStep::LastValue) {
            EXPECT_EQ(s.low, c.low);
            EXPECT_EQ(s.value, c.value);
            EXPECT_EQ(s.number, c.number);
        }
    }
    // The low half comes first. On Avr, 0x01 and 0x49 join to the word address 0x149, and doubling
    // gives 0x292.
    EXPECT_EQ(avr.address(0x49, 0x01), 0x292u);            // a word address in bytes
    EXPECT_EQ(pic32.address(0x0100, 0x9D00), 0x9D000100u); // LUI's half above ORI's
}

TEST(DeviceFamily, EntryLayouts) {
    using Kind = EntryLayout::Kind;
    // The kind tells which fields of a layout count. With fixed vectors these are the reset
    // address and the first vectorCount entries of vectors, so the count is asserted before an
    // entry is read.
    const EntryLayout& mid = RulesOf(DeviceFamily::MidRange8).entries;
    EXPECT_EQ(mid.kind, Kind::FixedVectors);
    EXPECT_EQ(mid.reset, 0u);
    ASSERT_EQ(mid.vectorCount, 1u);
    EXPECT_EQ(mid.vectors[0], 4u);
    const EntryLayout& pic18 = RulesOf(DeviceFamily::Pic18).entries;
    EXPECT_EQ(pic18.kind, Kind::FixedVectors);
    ASSERT_EQ(pic18.vectorCount, 2u);
    EXPECT_EQ(pic18.vectors[0], 0x08u); // high priority
    EXPECT_EQ(pic18.vectors[1], 0x18u); // low priority
    // Here the vectors are words holding addresses, found by their range from 0x0004 to 0x01FF, so
    // no single vector is listed.
    const EntryLayout& p16 = RulesOf(DeviceFamily::Pic16Bit).entries;
    EXPECT_EQ(p16.kind, Kind::VectorWords);
    EXPECT_EQ(p16.wordsFrom, 0x0004u);
    EXPECT_EQ(p16.wordsTo, 0x01FFu);
    // The vector tables are found by symbol name, so both names must match the listing's spelling
    // exactly, leading underscores included. Only the reset address is a fixed number.
    const EntryLayout& pic32 = RulesOf(DeviceFamily::Pic32).entries;
    EXPECT_EQ(pic32.kind, Kind::NamedTables);
    EXPECT_EQ(pic32.reset, 0xBFC00000u);
    EXPECT_EQ(pic32.tables[0], "____SysVT");
    EXPECT_EQ(pic32.tables[1], "____BootVT");
    EXPECT_EQ(RulesOf(DeviceFamily::Avr).entries.kind, Kind::JumpVectors);
    EXPECT_EQ(RulesOf(DeviceFamily::Avr).entries.reset, 0u);
    // No start address is checked: the table is the lowest words, and wordStep moves from one
    // 4-byte vector to the next.
    const EntryLayout& arm = RulesOf(DeviceFamily::Arm).entries;
    EXPECT_EQ(arm.kind, Kind::LowestWords);
    EXPECT_EQ(arm.wordStep, 4u);
}

TEST(DeviceFamily, RamRanges) {
    using enum DeviceFamily;
    // The range takes in lo but not hi, and bytes counts the part that is general RAM. From 0x70
    // to 0xA8 on MidRange8 this is 0x10 bytes up to 0x80, nothing for the registers from 0x80 to
    // 0x9F, and 8 bytes from 0xA0, together 0x18. An empty or reversed range gives 0 instead of
    // wrapping around to a huge unsigned number.
    const struct {
        DeviceFamily family;
        std::uint64_t lo, hi, bytes;
    } cases[] = {
        {MidRange8, 0x00, 0x20, 0},    // bank 0's registers
        {MidRange8, 0x20, 0x80, 0x60}, // bank 0's RAM
        {MidRange8, 0x70, 0xA8, 0x18}, // across a bank's registers
        {MidRange8, 0x30, 0x30, 0},
        {Pic18, 0xF50, 0xF70, 0x10}, // the registers from 0xF60 on
        {Pic18, 0x000, 0x100, 0x100},
        {Pic16Bit, 0x7F0, 0x810, 0x10},     // from 0x800 on
        {Pic32, 0x9D000000, 0x9D000004, 0}, // flash
        {Pic32, 0xA0000000, 0xA0000004, 4},
        {Avr, 0x50, 0x70, 0x10}, // I/O below 0x60
        {Arm, 0x1FFFFFF0, 0x20000010, 0x10},
        {Arm, 0x20000010, 0x20000000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RulesOf(c.family).ram.bytes(c.lo, c.hi), c.bytes)
            << std::hex << c.lo << ".." << c.hi << " on " << static_cast<int>(c.family);
    for (const Family& f : families) {
        const RamRules& ram = RulesOf(f.family).ram;
        const bool eightBit = f.family == MidRange8 || f.family == Pic18;
        EXPECT_EQ(ram.eightBit, eightBit) << f.device;
        EXPECT_EQ(ram.figureName, eightBit ? "Used RAM" : "Static RAM") << f.device;
        // The free function and the table must agree, or the same figure would appear under two
        // names.
        EXPECT_EQ(RamFigureName(f.family), ram.figureName);
        // The debug reserve starts where this family's RAM does, at 0x800; the others have no
        // value, which is not the same as a reserve at address 0.
        EXPECT_EQ(ram.debugReserveFrom,
                  f.family == Pic16Bit ? std::optional<std::uint64_t>(0x800) : std::nullopt)
            << f.device;
    }
}

TEST(DeviceFamily, SizeUnits) {
    // A scale turns a listed or compiler size into the shown unit. On the 16-bit PIC an
    // instruction has 3 bytes but takes 2 program addresses, so 100 listed units are 150 bytes. On
    // ATmega8 the two sources differ: the listing's words are doubled, while the compiler's figure
    // is already in bytes.
    const struct {
        const char* device;
        std::string_view shown, listed, compiler;
        SizeScale fromListing, fromCompiler;
    } cases[] = {
        {"P16F877A", "words", "words", "words", {1, 1}, {1, 1}},
        {"P18F4520", "bytes", "bytes", "bytes", {1, 1}, {1, 1}},
        {"P24FJ64GA002", "bytes", "program-address units", "program-address units", {3, 2}, {3, 2}},
        {"P32MX460F512L", "bytes", "bytes", "bytes", {1, 1}, {1, 1}},
        {"ATmega8", "bytes", "words", "bytes", {2, 1}, {1, 1}},
        {"STM32F407VG", "bytes", "bytes", "bytes", {1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const DeviceSizeUnits u = SizeUnitsOf(c.device);
        EXPECT_EQ(u.Shown, c.shown);
        EXPECT_EQ(u.Listed, c.listed);
        EXPECT_EQ(u.Compiler, c.compiler);
        // Numerator and denominator are compared one by one, so the fraction must be stored as
        // written here; 6/4 would fail although it equals 3/2.
        EXPECT_EQ(u.FromListing.Numerator, c.fromListing.Numerator);
        EXPECT_EQ(u.FromListing.Denominator, c.fromListing.Denominator);
        EXPECT_EQ(u.FromCompiler.Numerator, c.fromCompiler.Numerator);
        EXPECT_EQ(u.FromCompiler.Denominator, c.fromCompiler.Denominator);
    }
}
