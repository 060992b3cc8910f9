/*
 * Runs one analysis from a project file or from a listing alone. RunProject and RunListing differ
 * only in where the device name and source extension come from; both must set them and the
 * listing's path before loadAndAnalyse, which reads the listing, then the log beside it, and fills
 * in the rest.
 */
#include "ProjectRun.h"

#include "platform/core/SysUtils.h"
#include "project/ProjectFiles.h"

double RomCapacity::PercentUsed() const {
    const std::uint64_t all = Used + Free;
    // An empty capacity gives 0 instead of a division by zero. With 24 used and 8 free the result
    // is 75.
    return all == 0 ? 0.0 : 100.0 * static_cast<double>(Used) / static_cast<double>(all);
}

namespace {
// The first number after the first ":" that follows label in line.
std::optional<std::uint64_t> figureAfter(const std::string& line, const std::string& label) {
    std::size_t at = line.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    // The search starts behind the label, so text between label and colon is skipped: "USED ROM
    // (X): 1200" gives 1200.
    at = line.find(':', at + label.size());
    if (at == std::string::npos)
        return std::nullopt;
    ++at;
    while (at < line.size() && line[at] == ' ')
        ++at;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Eighteen digits at most, so value cannot overflow 64 bits.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 18) {
        value = value * 10 + static_cast<std::uint64_t>(line[at++] - '0');
        ++digits;
    }
    // No digit after the colon means no figure, which differs from a stated 0.
    if (digits == 0)
        return std::nullopt;
    return value;
}

void loadAndAnalyse(ProjectRun& run) {
    if (run.ListFileName.empty() || !PathExists(run.ListFileName))
        throw Exception("Listfile \"" + run.ListFileName + "\" does not exist.");
    TStringList lines;
    if (!LoadListing(run.ListFileName, lines))
        throw Exception("Listfile \"" + run.ListFileName + "\" could not be opened.");
    const std::string logPath = ChangeFileExt(run.ListFileName, ".log");
    // A missing log is no error: SizeUnit and Capacity then stay empty and the analysis goes on.
    if (auto unit = ReadLogSizeUnit(logPath)) {
        run.SizeUnit = *unit;
        run.Capacity = ReadLogCapacity(logPath);
    }
    run.Result = AnalyzeListing(lines, run.DeviceName, run.SourceExt);
}
} // namespace

std::optional<RomCapacity> ReadLogCapacity(const std::string& logPath) {
    const std::optional<std::string> line = FirstUsedRomLine(logPath);
    if (!line)
        return std::nullopt;
    // The labels are in upper case because FirstUsedRomLine returns the line that way.
    auto used = figureAfter(*line, "USED ROM");
    auto free = figureAfter(*line, "FREE ROM");
    if (used && free)
        return RomCapacity{*used, *free};
    return std::nullopt;
}

ProjectRun RunProject(const std::string& projectPath) {
    ProjectRun run;
    run.ListFileName = projectPath;
    // An empty path skips the project file and ends in the "does not exist" error of
    // loadAndAnalyse.
    if (!projectPath.empty()) {
        ReadProjectFile(projectPath, run.DeviceName, run.SourceExt);
        run.ListFileName = ChangeFileExt(projectPath, ".lst");
    }
    run.ProjectName = ProjectNameOf(run.ListFileName);
    loadAndAnalyse(run);
    return run;
}

ProjectRun RunListing(const std::string& listingPath, const std::string& deviceName,
                      const std::string& sourceExt) {
    ProjectRun run;
    run.ListFileName = listingPath;
    run.ProjectName = ProjectNameOf(listingPath);
    run.DeviceName = deviceName;
    run.SourceExt = sourceExt;
    loadAndAnalyse(run);
    return run;
}
