// The 8-bit mid-range PICs: PIC10, PIC12, PIC16 (baseline, classic and
// enhanced mid-range). One instruction word per code line, counted in words.

#include "analysis/device/Family.h"
#include "analysis/device/FamilyParts.h"

namespace {

// The operands are never asked for here, so classifying a line does not split them; a write to PCL
// is left to pcWrite in the table below.
Op opOf(const Mnemonic& m, const LazyOperands&) {
    switch (m.key) {
    case MnemonicKey("CALL"):
        return Op::Call;
    case MnemonicKey("GOTO"):
        return Op::Jump;
    case MnemonicKey("RETURN"):
    case MnemonicKey("RETLW"):
    case MnemonicKey("RETFIE"):
        return Op::Return;
    }
    return Op::None;
}

std::uint32_t lineSize(std::size_t) {
    return 1;
}

// Banks repeat every 0x80 bytes, each starting with its registers.
constexpr std::uint64_t Bank = 0x80;
constexpr std::uint64_t BankRegisters = 0x20;

std::uint64_t ramBytes(std::uint64_t lo, std::uint64_t hi) {
    if (hi <= lo)
        return 0;
    // Counts the RAM bytes from 0 up to n, so a range is the difference of two counts. For 0x70 to
    // 0xA8 the counts are 0x50 and 0x68 (a full bank's 0x60 plus 8), which leaves 0x18: 16 bytes
    // before the bank's end and 8 after the next bank's registers.
    auto below = [](std::uint64_t n) {
        const std::uint64_t inBank = n % Bank;
        return n / Bank * (Bank - BankRegisters) +
               (inBank > BankRegisters ? inBank - BankRegisters : 0);
    };
    return below(hi) - below(lo);
}

// "P16F877A", "P16LF1827", "P10F200": the part number after the letters.
std::optional<std::uint32_t> hardwareStack(std::string_view device) {
    // Starts behind the "P16" part, whose digits would otherwise be taken for the part number.
    // FamilyOf picks this table only for names with such a three-character prefix, and both substr
    // calls rely on that length.
    std::size_t i = 3;
    while (i < device.size() && !family::isDigit(device[i]))
        ++i;
    std::size_t j = i;
    while (j < device.size() && family::isDigit(device[j]))
        ++j;
    const std::string_view digits = device.substr(i, j - i);
    const std::string_view series = device.substr(1, 2);
    if (digits.size() == 4 && digits.front() == '1')
        return 16; // enhanced mid-range
    if (series == "10")
        return digits.starts_with("32") ? 8 : 2;
    // The length limit matters only outside series 12: "P16F54" and "P16F505" get 2 levels, while
    // a four-digit number starting with 5 gets 8.
    if (!digits.empty() && digits.front() == '5' && (series == "12" || digits.size() <= 3))
        return 2; // baseline: PIC12F5xx, PIC16F5x, PIC16F5xx
    return 8;
}

} // namespace

constinit const FamilyRules MidRange8Rules{
    .family = DeviceFamily::MidRange8,
    .code = {.opOf = opOf,
             .targetOf = family::firstOperand,
             .isRegister = family::noRegister,
             .lineSize = lineSize,
             .stackTopWrites = family::PicStackTopWrites,
             .stackTop = family::PicStackTop,
             .pcWrite = RegisterWrite{MnemonicKey("MOVWF"), 0},
             .pcName = "PCL"},
    .entries = {.kind = EntryLayout::Kind::FixedVectors,
                .reset = 0,
                .vectors = {4},
                .vectorCount = 1},
    .ram = {.figureName = "Used RAM", .eightBit = true, .bytes = ramBytes},
    .units = {"words", "words", "words", {1, 1}, {1, 1}},
    .hardwareStack = hardwareStack,
};
