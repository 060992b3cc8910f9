// The 16-bit PICs: PIC24, dsPIC30, dsPIC33. Their location tables count
// program-address units, two per 24-bit instruction word; W0-W15 are the
// working registers; a software stack.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

Op opOf(const Mnemonic& m, const LazyOperands& ops) {
    switch (m.key) {
    case MnemonicKey("CALL"):
    case MnemonicKey("RCALL"):
        return Op::Call;
    case MnemonicKey("GOTO"):
        return Op::Jump;
    case MnemonicKey("BRA"):
        return ops().count > 1 ? Op::Branch : Op::Jump; // "BRA Z, label" is conditional
    case MnemonicKey("RETURN"):
    case MnemonicKey("RETLW"):
    case MnemonicKey("RETFIE"):
        return Op::Return;
    }
    return Op::None;
}

bool isRegister(std::string_view t) {
    return family::numberedRegister(t, 'W', 15);
}

// Six hex digits per instruction word, two units each; data lines in bytes.
std::uint32_t lineSize(std::size_t digits) {
    return static_cast<std::uint32_t>(digits % 6 == 0 ? digits / 3 : digits / 2);
}

constexpr std::uint64_t RamFrom = 0x800;

} // namespace

constinit const FamilyRules Pic16BitRules{
    .family = DeviceFamily::Pic16Bit,
    .code = {.opOf = opOf,
             .targetOf = family::lastOperand,
             .isRegister = isRegister,
             .lineSize = lineSize},
    .entries = {.kind = EntryLayout::Kind::VectorWords,
                .reset = 0,
                .wordsFrom = 0x0004,
                .wordsTo = 0x01FF},
    .ram = {.figureName = "Static RAM",
            .bytes = family::bytesFrom<RamFrom>,
            .debugReserveFrom = RamFrom},
    .units = {"bytes", "program-address units", "program-address units", {3, 2}, {3, 2}},
    .hardwareStack = family::softwareStack,
};
