// The PIC18s: one or two instruction words per code line, counted in bytes;
// a hardware return stack of 31 levels.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

Op opOf(const Mnemonic& m, const LazyOperands&) {
    switch (m.key) {
    case MnemonicKey("CALL"):
    case MnemonicKey("RCALL"):
        return Op::Call;
    // BRA is unconditional here, so unlike on the 16-bit family it needs no look at the operands;
    // the conditional branches have mnemonics of their own.
    case MnemonicKey("GOTO"):
    case MnemonicKey("BRA"):
        return Op::Jump;
    case MnemonicKey("BC"):
    case MnemonicKey("BNC"):
    case MnemonicKey("BN"):
    case MnemonicKey("BNN"):
    case MnemonicKey("BOV"):
    case MnemonicKey("BNOV"):
    case MnemonicKey("BZ"):
    case MnemonicKey("BNZ"):
        return Op::Branch;
    case MnemonicKey("RETURN"):
    case MnemonicKey("RETFIE"):
    case MnemonicKey("RETLW"):
        return Op::Return;
    }
    return Op::None;
}

// Registers from here on.
constexpr std::uint64_t RegistersFrom = 0xF60;

std::uint64_t ramBytes(std::uint64_t lo, std::uint64_t hi) {
    if (hi <= lo)
        return 0;
    // The end is cut at the first register and compared before subtracting, since a range wholly
    // among the registers would wrap below zero. 0xF00 to 0x1000 gives 0x60 bytes, 0xF80 to 0x1000
    // none.
    return std::min(hi, RegistersFrom) > lo ? std::min(hi, RegistersFrom) - lo : 0;
}

// The depth is the same for every name, so the argument is not looked at.
std::optional<std::uint32_t> hardwareStack(std::string_view) {
    return 31;
}

} // namespace

// With bytesOfDigits a one-word line of 4 digits counts 2 bytes and a two-word line of 8 digits
// counts 4.
constinit const FamilyRules Pic18Rules{
    .family = DeviceFamily::Pic18,
    .code = {.opOf = opOf,
             .targetOf = family::firstOperand,
             .isRegister = family::noRegister,
             .lineSize = family::bytesOfDigits,
             .stackTopWrites = family::PicStackTopWrites,
             .stackTop = family::PicStackTop},
    .entries = {.kind = EntryLayout::Kind::FixedVectors,
                .reset = 0,
                .vectors = {0x08, 0x18}, // high and low priority
                .vectorCount = 2},
    .ram = {.figureName = "Used RAM", .eightBit = true, .bytes = ramBytes},
    .hardwareStack = hardwareStack,
};
