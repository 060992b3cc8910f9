#pragma once

// What differs between the device families, one rules table per family in a
// file of its own (MidRange8.cpp, Pic18.cpp, Pic16Bit.cpp, Pic32.cpp,
// Avr.cpp, Arm.cpp): how their code reads, where their entry points are,
// where their RAM lies, their return stack and their size units. A run picks
// its family's table once (RulesOf) and asks it; nothing outside this folder
// tells the families apart.

#include "analysis/device/Mnemonics.h"
#include "analysis/device/SizeUnits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// From the project's device name as the project file writes it: P10, P12, P16
// mid-range; P18; P24, P30, P33 16-bit; P32; AT... AVR; anything else ARM.
enum class DeviceFamily { MidRange8, Pic18, Pic16Bit, Pic32, Avr, Arm };
DeviceFamily FamilyOf(std::string_view deviceName);

// An instruction that writes the register its operand-th operand names.
struct RegisterWrite {
    std::uint64_t mnemonic = 0; // MnemonicKey
    std::size_t operand = 0;
};

// One instruction, looked at from an indirect call backwards, in a load of
// the call's register with a constant (see RegisterLoads).
struct LoadStep {
    enum What : std::uint8_t {
        Skip,      // no part of the load: look further back
        Stop,      // the register changed otherwise: no constant
        Value,     // a half of the constant: look further back
        LastValue, // a half of the constant, where the load starts
    };
    What what = Skip;
    bool low = false;        // the value is the constant's low half
    std::string_view value;  // as written: a number or a symbol
    std::string_view number; // the same, as read for a number
};

// A constant loaded into the register an indirect call goes through, by the
// few instructions before it: AVR's Z by LDI into R30 and R31, PIC32's by
// LUI and ORI. The name a half gives wins over numbers; the low half's name
// over the high half's.
struct RegisterLoads {
    // Whether reg is loaded so; null where the family has no such load.
    bool (*loads)(std::string_view reg) = nullptr;
    LoadStep (*step)(const Mnemonic& m, const Operands& o, std::string_view reg) = nullptr;
    // The listing address both halves give.
    std::uint64_t (*address)(std::uint64_t low, std::uint64_t high) = nullptr;
};

// Where the entry points are.
struct EntryLayout {
    enum class Kind : std::uint8_t {
        // Reset at Reset; each interrupt's code starts at one of Vectors.
        FixedVectors,
        // Reset at Reset; the data words in [WordsFrom, WordsTo] hold the
        // interrupts' addresses.
        VectorWords,
        // Reset at Reset; the routines the tables named Tables take as values
        // are the interrupts, and the tables stay.
        NamedTables,
        // The data words at the lowest address, WordStep apart and outside
        // every routine: the stack's top, reset, then the interrupts, each
        // without its lowest bit.
        LowestWords,
        // One jump each from address 0 on: reset's, then the interrupts';
        // each vector stays with its stub.
        JumpVectors,
    };
    Kind kind = Kind::FixedVectors;
    std::uint64_t reset = 0;
    std::array<std::uint64_t, 2> vectors{};
    std::size_t vectorCount = 0;
    std::uint64_t wordsFrom = 0, wordsTo = 0;
    std::array<std::string_view, 2> tables{};
    std::uint64_t wordStep = 0;
};

// How a family's code part reads.
struct CodeRules {
    // What a mnemonic does; the operands only where that depends on them.
    Op (*opOf)(const Mnemonic& m, const LazyOperands& ops) = nullptr;
    // The operand a call or jump goes to.
    std::string_view (*targetOf)(const Mnemonic& m, const LazyOperands& ops) = nullptr;
    // A register's name, which an indirect call goes through.
    bool (*isRegister)(std::string_view operand) = nullptr;
    // A mnemonic's name ends at a dot (ARM's "B.W").
    bool dottedMnemonics = false;
    // The size in listing units of a code or data line of that many hex digits.
    std::uint32_t (*lineSize)(std::size_t digits) = nullptr;
    // Listing addresses per unit of the location tables' sizes (AVR lists
    // byte addresses and counts words).
    std::uint64_t addressesPerUnit = 1;
    // A numeric call or jump target times this is a listing address.
    std::uint64_t numericTargetScale = 1;
    // A second tab after the opcode marks a literal pool's word: data.
    bool literalPools = false;
    // Instructions after a jump that still run before it (a delay slot).
    std::uint32_t delaySlots = 0;
    // "#offset" targets count from the instruction's address plus this.
    std::optional<std::uint64_t> hashOffsetFrom{};
    // Writes to the return stack's top (a task switch), and its names.
    std::span<const RegisterWrite> stackTopWrites{};
    std::span<const std::string_view> stackTop{};
    // A write to the program counter: a computed jump, indirect.
    std::optional<RegisterWrite> pcWrite{};
    std::string_view pcName{};
    RegisterLoads loads{};
};

// Where RAM lies, and how the compiler counts it.
struct RamRules {
    // The name the compiler's log gives its RAM figure.
    std::string_view figureName{};
    // 8-bit: work registers R<n> are not RAM, and a bit variable takes no
    // byte of its own; elsewhere an address that holds only bits takes one.
    bool eightBit = false;
    // RAM bytes in [lo, hi); the rest is registers, I/O or flash.
    std::uint64_t (*bytes)(std::uint64_t lo, std::uint64_t hi) = nullptr;
    // A debug build keeps the RAM from here to the first variable unlisted.
    std::optional<std::uint64_t> debugReserveFrom{};
};

// Each table names what its family has; what it leaves out is the default.
struct FamilyRules {
    DeviceFamily family = DeviceFamily::Arm;
    CodeRules code{};
    EntryLayout entries{};
    RamRules ram{};
    DeviceSizeUnits units{};
    // The hardware return stack in levels; none on a software stack.
    std::optional<std::uint32_t> (*hardwareStack)(std::string_view deviceName) = nullptr;
};

extern const FamilyRules MidRange8Rules;
extern const FamilyRules Pic18Rules;
extern const FamilyRules Pic16BitRules;
extern const FamilyRules Pic32Rules;
extern const FamilyRules AvrRules;
extern const FamilyRules ArmRules;

const FamilyRules& RulesOf(DeviceFamily family);
inline const FamilyRules& RulesOf(std::string_view deviceName) {
    return RulesOf(FamilyOf(deviceName));
}

// The device's hardware return stack in levels: baseline PIC10/12/16 2,
// classic mid-range 8, enhanced mid-range (PIC12F1xxx, PIC16F1xxx) 16,
// PIC18 31; none for the families with a software stack.
std::optional<std::uint32_t> HardwareStackOf(std::string_view deviceName);

// The name the compiler's log gives its RAM figure on this family:
// "Used RAM" on 8-bit PICs, "Static RAM" on the others.
std::string_view RamFigureName(DeviceFamily family);
