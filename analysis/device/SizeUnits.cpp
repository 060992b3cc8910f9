/*
 * Looks up a device's size units and scales sizes, multiplying before dividing.
 */
#include "SizeUnits.h"

#include "analysis/device/Family.h"
#include "platform/core/SysUtils.h"

DeviceSizeUnits SizeUnitsOf(std::string_view deviceName) {
    return RulesOf(deviceName).units;
}

std::uint32_t ShownSize(std::uint32_t listed, SizeScale scale) {
    if (scale.IsOne())
        return listed;
    // Multiplying first keeps the fraction: 5 at 3/2 gives 7, not 6.
    return static_cast<std::uint32_t>(CheckedMulI32(listed, scale.Numerator)) / scale.Denominator;
}

std::uint64_t ShownFigure(std::uint64_t figure, SizeScale scale) {
    return figure * scale.Numerator / scale.Denominator;
}
