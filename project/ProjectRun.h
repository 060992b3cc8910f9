#pragma once

// One run without a window: project discovery, loading the listing and the
// log, and the analysis, exactly as the window's reload does them.

#include "analysis/ListingAnalysis.h"

#include <cstdint>
#include <optional>
#include <string>

// The log's figures when its first "USED ROM" line also states the free ROM.
struct RomCapacity {
    std::uint64_t Used = 0;
    std::uint64_t Free = 0;
    double PercentUsed() const;
};

struct ProjectRun {
    std::string ListFileName;
    std::string ProjectName;
    std::string DeviceName;
    std::string SourceExt;
    std::string SizeUnit; // the "All sizes in: " text; empty without a log
    std::optional<RomCapacity> Capacity;
    AnalysisResult Result;
};

// Raises Exception with the texts the window shows: the project file's read
// errors, "Listfile "..." does not exist." / "could not be opened.", and the
// analysis' errors.
ProjectRun RunProject(const std::string& projectPath);

// Analyses a listing on its own, with the device and extension of another run.
ProjectRun RunListing(const std::string& listingPath, const std::string& deviceName,
                      const std::string& sourceExt);

// The capacity figures of the log's first "USED ROM" line, if it has them.
std::optional<RomCapacity> ReadLogCapacity(const std::string& logPath);
