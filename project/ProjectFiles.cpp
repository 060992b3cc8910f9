#include "ProjectFiles.h"

#include "platform/core/Classes.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Os.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "support/TextRoutines.h"

#include <algorithm>
#include <cerrno>

std::string ProjectPathFromCommandLine(std::string_view commandLine) {
    std::string text(commandLine);
    std::size_t p = 0;
    if (!text.empty() && text[0] == '"') {
        Delete(text, 1, 1);
        p = Pos("\"", text);
    } else {
        p = Pos(" ", text);
    }
    if (p > 0)
        Delete(text, 1, static_cast<std::int64_t>(p));
    return StripQuotes(Trim(text));
}

void ReadProjectFile(const std::string& projectPath, std::string& deviceName,
                     std::string& sourceExt) {
    deviceName.clear();
    sourceExt.clear();
    TTextReader project(projectPath);
    std::string line;
    while (project.ReadLn(line)) {
        if (deviceName.empty() && Pos("Name=", line) > 0)
            deviceName = Copy(line, 6, 255);
        if (sourceExt.empty() && Pos("File0=", line) > 0)
            sourceExt = ExtractFileExt(line);
        if (!deviceName.empty() && !sourceExt.empty())
            break;
    }
}

std::vector<std::string> ProjectFilesBeside(const std::string& path) {
    std::vector<std::string> found;
    // The folder with its delimiter, as given.
    const std::string folder = path.substr(0, path.size() - ExtractFileName(path).size());
    const std::string stem = ChangeFileExt(ExtractFileName(path), "");
    for (const std::string& name : os::FolderEntries(folder)) {
        const std::string ext = AnsiUpperCase(ExtractFileExt(name));
        if (ChangeFileExt(name, "") != stem || ext == ".LST" || ext == ".LOG")
            continue;
        const std::string candidate = folder + name;
        std::string device, sourceExt;
        try {
            ReadProjectFile(candidate, device, sourceExt); // refuses what is no regular file
        } catch (const Exception&) {
            continue;
        }
        // A source file of the same name may hold "Name=" too, hardly also "File0=".
        if (!device.empty() && !sourceExt.empty())
            found.push_back(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string ProjectNameOf(const std::string& listFileName) {
    return ChangeFileExt(ExtractFileName(listFileName), "");
}

bool PathExists(const std::string& path) {
    return !path.empty() && FileFactsOfPath(path).Kind != FileKind::Missing;
}

bool LoadListing(const std::string& path, TStringList& lines, const std::function<void()>& pump,
                 TLineSieve* sieve) {
    // Only a regular file is a listing: not a folder, a pipe or a device;
    // and not while the compiler still has it open for writing.
    // It is read whole onto pages of its own, never mapped: nothing the
    // compiler does to it later can touch the lines. The window, with a pump,
    // reads onto pages only where they are large ones. A listing that
    // changed while it was read says so: the compiler is at work again.
    const FileHolding holding =
        !pump || os::LargePagesOffered() ? FileHolding::Pages : FileHolding::Read;
    try {
        lines.LoadWholeFile(path, os::Writers::Refused, sieve, holding, pump);
    } catch (const EFileChanged&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool ListingHeldByWriter(const std::string& path) {
    os::File file;
    return os::OpenForReading(path, os::Writers::Refused, file) == EAGAIN;
}

bool IsUsedRomLine(const std::string& line) {
    return UpperCase(line).find("USED ROM") != std::string::npos;
}

void ForEachLogLine(const std::string& logPath,
                    const std::function<bool(const std::string& line)>& visit) {
    if (!FileExists(logPath))
        return;
    TTextReader log(logPath);
    std::string line;
    while (log.ReadLn(line))
        if (!visit(line))
            return;
}

std::optional<std::string> FirstUsedRomLine(const std::string& logPath) {
    std::optional<std::string> found;
    ForEachLogLine(logPath, [&](const std::string& line) {
        if (IsUsedRomLine(line))
            found = UpperCase(line);
        return !found;
    });
    return found;
}

std::string SizeUnitOf(const std::string& line) {
    // Positions in the log line are 16-bit.
    CheckedU16(static_cast<std::int64_t>(Pos("USED ROM", line)));
    const std::uint16_t p1 = CheckedU16(static_cast<std::int64_t>(Pos("(", line)));
    const std::uint16_t p2 = CheckedU16(static_cast<std::int64_t>(Pos(")", line)));
    if (p1 != 0 && p2 > p1)
        return Copy(line, p1 + 1, p2 - p1 - 1);
    return "Unknown (no logfile)";
}

std::optional<std::string> ReadLogSizeUnit(const std::string& logPath) {
    const std::optional<std::string> line = FirstUsedRomLine(logPath);
    if (!line)
        return std::nullopt;
    return SizeUnitOf(*line);
}
