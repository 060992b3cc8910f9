/*
 * Picks a device family from the first letters of a device name and hands out that family's rules
 * table. The other two functions go through the table, so the answers that differ by family live
 * there. Prefixes are matched with case, and the tables are shared constants returned by
 * reference.
 */
#include "Family.h"

#include <algorithm>
#include <initializer_list>

DeviceFamily FamilyOf(std::string_view device) {
    auto any = [&](std::initializer_list<std::string_view> prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](std::string_view p) { return device.starts_with(p); });
    };
    if (any({"P10", "P12", "P16"}))
        return DeviceFamily::MidRange8;
    if (any({"P18"}))
        return DeviceFamily::Pic18;
    if (any({"P24", "P30", "P33"}))
        return DeviceFamily::Pic16Bit;
    if (any({"P32"}))
        return DeviceFamily::Pic32;
    if (any({"AT"}))
        return DeviceFamily::Avr;
    // An empty or unknown name ends here too, so every name gets a table.
    return DeviceFamily::Arm;
}

const FamilyRules& RulesOf(DeviceFamily family) {
    switch (family) {
    case DeviceFamily::MidRange8:
        return MidRange8Rules;
    case DeviceFamily::Pic18:
        return Pic18Rules;
    case DeviceFamily::Pic16Bit:
        return Pic16BitRules;
    case DeviceFamily::Pic32:
        return Pic32Rules;
    case DeviceFamily::Avr:
        return AvrRules;
    case DeviceFamily::Arm:
        break;
    }
    return ArmRules;
}

std::optional<std::uint32_t> HardwareStackOf(std::string_view deviceName) {
    return RulesOf(deviceName).hardwareStack(deviceName);
}

std::string_view RamFigureName(DeviceFamily family) {
    return RulesOf(family).ram.figureName;
}
