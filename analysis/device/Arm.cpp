// ARM (Cortex-M): bytes; mnemonics with a width suffix (".W", ".N"); literal
// pools among the code; "#offset" targets from the instruction after next;
// a vector table of words at the lowest address. Every device name no other
// family claims.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

Op opOf(const Mnemonic& m, const LazyOperands& ops) {
    switch (m.key) {
    case MnemonicKey("BL"):
    case MnemonicKey("BLX"):
        return Op::Call;
    case MnemonicKey("B"):
        return Op::Jump;
    case MnemonicKey("BX"):
        return ops().last() == "LR" ? Op::Return : Op::Jump;
    case MnemonicKey("BEQ"):
    case MnemonicKey("BNE"):
    case MnemonicKey("BCS"):
    case MnemonicKey("BCC"):
    case MnemonicKey("BMI"):
    case MnemonicKey("BPL"):
    case MnemonicKey("BVS"):
    case MnemonicKey("BVC"):
    case MnemonicKey("BHI"):
    case MnemonicKey("BLS"):
    case MnemonicKey("BGE"):
    case MnemonicKey("BLT"):
    case MnemonicKey("BGT"):
    case MnemonicKey("BLE"):
    case MnemonicKey("BHS"):
    case MnemonicKey("BLO"):
    case MnemonicKey("CBZ"):
    case MnemonicKey("CBNZ"):
        return Op::Branch;
    case MnemonicKey("POP"): {
        Op op = Op::None;
        for (std::size_t i = 0; i < ops().count; ++i)
            if (ops().item(i) == "PC" || ops().item(i) == "R15")
                op = Op::Return;
        return op;
    }
    }
    return Op::None;
}

bool isRegister(std::string_view t) {
    return family::numberedRegister(t, 'R', 15) || t == "LR" || t == "PC" || t == "SP" || t == "IP";
}

constexpr std::uint64_t RamFrom = 0x20000000;

} // namespace

constinit const FamilyRules ArmRules{
    .family = DeviceFamily::Arm,
    .code = {.opOf = opOf,
             .targetOf = family::lastOperand,
             .isRegister = isRegister,
             .dottedMnemonics = true,
             .lineSize = family::bytesOfDigits,
             .literalPools = true,
             .hashOffsetFrom = 4},
    .entries = {.kind = EntryLayout::Kind::LowestWords, .wordStep = 4},
    .ram = {.figureName = "Static RAM", .bytes = family::bytesFrom<RamFrom>},
    .hardwareStack = family::softwareStack,
};
