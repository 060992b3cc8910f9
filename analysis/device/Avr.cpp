// The AVRs: the location tables count 2-byte words while the code lines give
// byte addresses; a numeric target is a word address; Z, loaded by LDI into
// R30 and R31, carries the indirect calls; a jump per interrupt vector.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

Op opOf(const Mnemonic& m, const LazyOperands&) {
    switch (m.key) {
    case MnemonicKey("ICALL"):
    case MnemonicKey("EICALL"):
    case MnemonicKey("RCALL"):
    case MnemonicKey("CALL"):
        return Op::Call;
    case MnemonicKey("IJMP"):
    case MnemonicKey("EIJMP"):
    case MnemonicKey("RJMP"):
    case MnemonicKey("JMP"):
        return Op::Jump;
    case MnemonicKey("RET"):
    case MnemonicKey("RETI"):
        return Op::Return;
    }
    // BRNE, BREQ, ...: any length, so by the word itself.
    if (m.word.size() > 2 && (m.word[0] == 'B' || m.word[0] == 'b') &&
        (m.word[1] == 'R' || m.word[1] == 'r'))
        return Op::Branch;
    return Op::None;
}

std::string_view targetOf(const Mnemonic& m, const LazyOperands& ops) {
    switch (m.key) {
    case MnemonicKey("ICALL"):
    case MnemonicKey("EICALL"):
    case MnemonicKey("IJMP"):
    case MnemonicKey("EIJMP"):
        return "Z";
    }
    return ops().last();
}

bool isRegister(std::string_view t) {
    return family::numberedRegister(t, 'R', 31) || t == "Z";
}

// Four hex digits per word, which the tables count.
std::uint32_t lineSize(std::size_t digits) {
    return static_cast<std::uint32_t>(digits / 4);
}

bool loads(std::string_view reg) {
    return reg == "Z";
}

// LDI R30, low and LDI R31, high, in either order; what only reads them
// lies between.
LoadStep loadStep(const Mnemonic& m, const Operands& o, std::string_view) {
    LoadStep step;
    const bool lo = o.first() == "R30", hi = o.first() == "R31";
    if (!lo && !hi)
        return step;
    switch (m.key) {
    case MnemonicKey("PUSH"):
    case MnemonicKey("CP"):
    case MnemonicKey("CPC"):
    case MnemonicKey("CPI"):
    case MnemonicKey("TST"):
    case MnemonicKey("SBRC"):
    case MnemonicKey("SBRS"):
        return step; // reads it
    }
    if (m.key != MnemonicKey("LDI") || o.count != 2) {
        step.what = LoadStep::Stop; // Z changed otherwise: not a constant
        return step;
    }
    step.what = LoadStep::Value;
    step.low = lo;
    step.value = step.number = o.item(1);
    return step;
}

// Z holds a word address.
std::uint64_t loadedAddress(std::uint64_t low, std::uint64_t high) {
    return (high * 256 + low) * 2;
}

constexpr std::uint64_t RamFrom = 0x60; // 0x00-0x1F work registers, 0x20-0x5F I/O

} // namespace

constinit const FamilyRules AvrRules{
    .family = DeviceFamily::Avr,
    .code = {.opOf = opOf,
             .targetOf = targetOf,
             .isRegister = isRegister,
             .lineSize = lineSize,
             .addressesPerUnit = 2,
             .numericTargetScale = 2,
             .loads = {.loads = loads, .step = loadStep, .address = loadedAddress}},
    .entries = {.kind = EntryLayout::Kind::JumpVectors, .reset = 0},
    .ram = {.figureName = "Static RAM", .bytes = family::bytesFrom<RamFrom>},
    .units = {"bytes", "words", "bytes", {2, 1}, {1, 1}},
    .hardwareStack = family::softwareStack,
};
