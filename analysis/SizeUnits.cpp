/*
 * Picks unit names and scales by device family, and converts listed sizes and figures by such a
 * scale in integer arithmetic that drops any fraction.
 */
#include "SizeUnits.h"

#include "analysis/RamAnalysis.h"
#include "platform/core/SysUtils.h"

DeviceSizeUnits SizeUnitsOf(std::string_view deviceName) {
    switch (FamilyOf(deviceName)) {
    case DeviceFamily::MidRange8:
        return {"words", "words", "words", {1, 1}, {1, 1}};
    case DeviceFamily::Pic16Bit:
        return {"bytes", "program-address units", "program-address units", {3, 2}, {3, 2}};
    case DeviceFamily::Avr:
        return {"bytes", "words", "bytes", {2, 1}, {1, 1}};
    case DeviceFamily::Pic18:
    case DeviceFamily::Pic32:
    case DeviceFamily::Arm:
        break;
    }
    return {"bytes", "bytes", "bytes", {1, 1}, {1, 1}};
}

std::uint32_t ShownSize(std::uint32_t listed, SizeScale scale) {
    // A one-to-one scale skips the checked multiplication, so its range limit doesn't apply.
    if (scale.IsOne())
        return listed;
    // Multiplying first keeps precision: 5 at 3/2 gives 15 / 2 = 7, where dividing first would
    // give 6.
    return static_cast<std::uint32_t>(CheckedMulI32(listed, scale.Numerator)) / scale.Denominator;
}

std::uint64_t ShownFigure(std::uint64_t figure, SizeScale scale) {
    return figure * scale.Numerator / scale.Denominator;
}
