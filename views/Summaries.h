#pragma once

// One-line summaries of a result: how full the device is, totals that add
// up, and what changed since another build. The window shows them in its
// labels; the report tool prints the same lines.

#include "project/ProjectDiff.h"
#include "project/Totals.h"

#include <cstdint>
#include <optional>
#include <string>

// 32768 -> "32,768".
std::string GroupDigits(std::uint64_t value);
// A change with its sign: "+64", "-3", "0".
std::string SignedText(std::int64_t value);
// One decimal, as the reports give percentages.
std::string OneDecimal(double value);

// The log's unit as words in a sentence: "BYTES" -> "bytes".
std::string UnitWords(const std::string& sizeUnit);

// The unit of the sizes the grids show, named apart from the log's unit where
// they are not in it: the log's unit ("BYTES", "PROGRAM WORDS"), "<unit> x3/2"
// where the sizes are scaled for display, "WORDS" where the listing counts
// words; "UNKNOWN" without a log.
std::string ShownSizeUnit(const ProjectResult& result);
// Why the shown sizes are not in the log's unit, or nothing when they are.
std::optional<std::string> SizeUnitNote(const ProjectResult& result);

// "ROM: 222 of 32,768 bytes used (0.7 %)", or nothing when the log states
// no free figure.
std::optional<std::string> FillText(const ProjectResult& result);
// The share of the device used, 0 to 100; nothing without a free figure.
std::optional<double> FillPercent(const ProjectResult& result);

// "Listing 222 · in units 204 · without unit 18 (1 item) · compiler 222",
// with the compiler's figure reconciled in the log's unit; then where a NUL
// byte cut the listing short, if one did.
std::string TotalsText(const ProjectResult& result);

// "+86 bytes since the previous build: Motor +64, Sensors +22", "no change",
// or why the builds cannot be compared. against names the baseline.
std::string ChangeText(const ProjectResult& before, const ProjectResult& after,
                       const std::string& against, std::size_t largestUnits = 3);
