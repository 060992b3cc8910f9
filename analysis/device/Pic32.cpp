// The PIC32s (MIPS): bytes, a delay slot after every jump, literal pools
// among the code, LUI/ORI pairs that load a call's register, and vector
// tables the compiler names.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

Op opOf(const Mnemonic& m, const LazyOperands& ops) {
    switch (m.key) {
    case MnemonicKey("JAL"):
    case MnemonicKey("JALR"):
    case MnemonicKey("BAL"):
        return Op::Call;
    case MnemonicKey("J"):
    case MnemonicKey("B"):
        return Op::Jump;
    case MnemonicKey("JR"):
        return ops().last() == "RA" ? Op::Return : Op::Jump;
    case MnemonicKey("BEQ"):
    case MnemonicKey("BNE"):
    case MnemonicKey("BGEZ"):
    case MnemonicKey("BGTZ"):
    case MnemonicKey("BLEZ"):
    case MnemonicKey("BLTZ"):
    case MnemonicKey("BEQZ"):
    case MnemonicKey("BNEZ"):
    case MnemonicKey("BEQL"):
    case MnemonicKey("BNEL"):
        return Op::Branch;
    case MnemonicKey("ERET"):
    case MnemonicKey("DERET"):
        return Op::Return;
    }
    return Op::None;
}

bool isRegister(std::string_view t) {
    return family::numberedRegister(t, 'R', 31) || t == "RA" || t == "SP" || t == "GP" || t == "FP";
}

bool loads(std::string_view) {
    return true;
}

// LUI reg, high then ORI reg, reg, low; the constant may be "#n".
LoadStep loadStep(const Mnemonic& m, const Operands& o, std::string_view reg) {
    LoadStep step;
    if (o.first() != reg)
        return step;
    const bool ori = m.key == MnemonicKey("ORI");
    if (!ori && m.key != MnemonicKey("LUI")) {
        step.what = LoadStep::Stop; // loaded from memory or computed: indirect
        return step;
    }
    step.what = ori ? LoadStep::Value : LoadStep::LastValue; // the load starts at LUI
    step.low = ori;
    step.value = o.last();
    step.number = step.value.starts_with('#') ? step.value.substr(1) : step.value;
    return step;
}

std::uint64_t loadedAddress(std::uint64_t low, std::uint64_t high) {
    return (high << 16) | low;
}

constexpr std::uint64_t RamFrom = 0xA0000000; // 0x9D... is flash

} // namespace

constinit const FamilyRules Pic32Rules{
    .family = DeviceFamily::Pic32,
    .code = {.opOf = opOf,
             .targetOf = family::lastOperand,
             .isRegister = isRegister,
             .lineSize = family::bytesOfDigits,
             .literalPools = true,
             .delaySlots = 1,
             .loads = {.loads = loads, .step = loadStep, .address = loadedAddress}},
    .entries = {.kind = EntryLayout::Kind::NamedTables,
                .reset = 0xBFC00000u,
                .tables = {"____SysVT", "____BootVT"}},
    .ram = {.figureName = "Static RAM", .bytes = family::bytesFrom<RamFrom>},
    .hardwareStack = family::softwareStack,
};
