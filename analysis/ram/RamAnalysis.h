#pragma once

// RAM from the listing's Variables section: the total counted the way the
// compiler counts the figure in its log, each variable's unit, and the bytes
// of each unit (the log's own figure is read in project/LogFigures). No
// widget.

#include "analysis/Listing.h"
#include "analysis/device/Family.h"
#include "platform/core/Classes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view VariablesHeader = "//** Variables locations **";

// Pseudo-units. Shared: used by several units, or bytes that variables of
// different units overlay. NoUnit: no rule found one. Reserved: the unlisted
// RAM a 16-bit debug build keeps below the first variable.
inline constexpr std::string_view SharedUnit = "(shared)";
inline constexpr std::string_view ReservedUnit = "(reserved)";

// Which rule gave a variable its unit, first that applies.
enum class RamRule {
    Function,    // the name names a routine (FARG_<f>_..., <f>_<v>_L<n>, ...): its unit
    UnitName,    // the name names a unit (?lstr<n>_<unit>, <unit>_<name>, ...)
    Initializer, // the unit of its ";<unit>,0 :: ?ICS<name>" line
    Usage,       // every routine that names it in its code is of one unit
    Shared,      // routines of several units name it, or its bytes overlay several units'
    Overlay,     // nothing else places it, and its bytes overlay variables of one unit only
    None,        // nothing places it
};

// One distinct row of the Variables section.
struct RamVariable {
    std::string Name;
    std::uint32_t Address = 0;
    std::string AddressText; // as the listing writes it, "0x0022"
    std::uint32_t Size = 0;  // 0 for a bit variable
    // A register, I/O or flash address, or on 8-bit PICs a work register
    // R<n>: its bytes are not RAM in the compiler's figure.
    bool Register = false;
    std::string Unit;     // a unit, SharedUnit or NoUnit
    std::string Function; // the routine label rule Function found, else empty
    RamRule Rule = RamRule::None;
};

// Bytes per unit. Every byte of Used goes to exactly one entry, so the sizes
// add up to Used: a byte that variables of one unit cover goes to that unit
// however many of them overlay it (locals of its routines share addresses);
// a byte that variables of different units cover goes to SharedUnit; a bit
// address goes to its bits' unit the same way; the 16-bit debug reserve goes
// to ReservedUnit. A unit whose bytes all went to SharedUnit stays with 0.
// Largest first, then by name.
struct RamUnit {
    std::string Name;
    std::uint64_t Size = 0;
};

struct RamResult {
    bool HasSection = false;
    DeviceFamily Family = DeviceFamily::Arm;
    // Counted as the compiler counts RamFigureName(Family).
    std::uint64_t Used = 0;
    std::uint64_t Reserved = 0; // of Used: the 16-bit debug reserve
    // Each distinct row once (repeated rows are dropped), by address then name.
    std::vector<RamVariable> Variables;
    // Largest first, then by name.
    std::vector<RamUnit> Units;
};

// The RAM of a listing. romItems are the items AnalyzeListing gave for the
// same lines; their routine names and units place the variables. pump runs
// between the stages and every few lines examined. sectionMarks, when given,
// are the lines that hold SectionMark (TListingMarks::Sections): the section
// is found among them, not by a look at every line. A malformed row of the
// Variables section raises Exception with the line's number and text.
RamResult AnalyzeRam(const TStringList& lines, std::string_view deviceName,
                     std::string_view sourceExt, const ROMItems& romItems,
                     const std::function<void()>& pump = {},
                     const std::vector<std::uint32_t>* sectionMarks = nullptr);
