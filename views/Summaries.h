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

// A unit label as words in a sentence: "BYTES" -> "bytes".
std::string UnitWords(const std::string& sizeUnit);

// The one unit of every size shown (SizeUnitsOf), as the "All sizes in: "
// label writes it: "BYTES" or "WORDS".
std::string ShownSizeUnit(const ProjectResult& result);
// How the shown sizes came from the compiler's units, or nothing where they
// are the listing's and the log's own.
std::optional<std::string> SizeUnitNote(const ProjectResult& result);

// "ROM: 25,647 of 262,656 bytes used (9.8 %)" in the shown unit, or, when the
// log states no figures, 'no ROM figure: the log "..." is missing' / "...
// states none".
std::string FillText(const ProjectResult& result);
// The same from the result's totals at hand (TotalsOf reads every item).
std::string FillText(const ProjectResult& result, const RomTotals& totals);
// The share of the device used, 0 to 100; nothing without the log's figures.
std::optional<double> FillPercent(const ProjectResult& result);

// "Listing 222 · in units 204 · without unit 18 (1 item) · compiler 684
// program-address units = 148 listed + 536 outside any routine or constant":
// the compiler's figure in its own unit, reconciled with the listing's;
// then where a NUL byte cut the listing short, if one did.
std::string TotalsText(const ProjectResult& result);
std::string TotalsText(const ProjectResult& result, const RomTotals& totals);

// "+86 bytes since the previous build: Motor +64, Sensors +22", "no change",
// or why the builds cannot be compared. against names the baseline.
std::string ChangeText(const ProjectResult& before, const ProjectResult& after,
                       const std::string& against, std::size_t largestUnits = 3);
