// The project path from the command line, and the project file on arbitrary
// contents.

#include "FuzzSupport.h"
#include "project/ProjectFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The command line takes at most 512 characters; whatever the input has left becomes the
    // project file.
    const std::string commandLine = input.ConsumeRandomLengthString(512);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const std::string path = ProjectPathFromCommandLine(commandLine);
    // An empty path passes here, since find gives 0 for it.
    Check(commandLine.find(path) != std::string::npos,
          "project path is no part of the command line",
          [&] { return Shown(path) + " from " + Shown(commandLine); });
    // The empty test comes first because front and back need at least one character.
    Check(path.empty() || (path.front() != '"' && path.back() != '"'),
          "project path keeps an enclosing quote",
          [&] { return Shown(path) + " from " + Shown(commandLine); });

    static const std::string project = ScratchFile("project.mcppi");
    WriteBytes(project, content);
    // Both start with a value no read should leave behind: an untouched ext fails the dot check
    // below, and an untouched device fails whenever the contents hold no "Name=".
    std::string device = "stale";
    std::string ext = "stale";
    // A readable file never raises: no catch.
    ReadProjectFile(project, device, ext);
    const auto detail = [&] {
        return Shown(device) + ", " + Shown(ext) + " from " + Shown(content);
    };
    Check(device.size() <= 255, "device name longer than 255", detail);
    Check(device.find('\n') == std::string::npos && ext.find('\n') == std::string::npos,
          "a line end in a read value", detail);
    Check(device.empty() || content.find("Name=") != std::string::npos,
          "device name without a Name= line", detail);
    // Like the device check, this asks only that the key text occurs somewhere in the contents,
    // not that it starts a line.
    Check(ext.empty() || (ext.front() == '.' && content.find("File0=") != std::string::npos),
          "extension without a File0= line or a dot", detail);
    return 0;
}
