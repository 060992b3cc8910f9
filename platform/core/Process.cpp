#include "Process.h"

#include <climits>
#include <unistd.h>

namespace {
std::string commandLine;
std::string argv0;
} // namespace

void InitProcess(int argc, char** argv) {
    argv0 = argc > 0 && argv[0] ? argv[0] : "";
    // A Windows path cannot hold a double quote; dropping any keeps the quoted
    // program path from swallowing the project argument.
    std::string program;
    for (char c : argv0)
        if (c != '"')
            program += c;
    std::string text = "\"" + program + "\"";
    for (int i = 1; i < argc; ++i) {
        text += ' ';
        text += argv[i];
    }
    commandLine = text;
}

void SetCommandLine(std::string text) {
    commandLine = std::move(text);
}

const std::string& GetCommandLine() {
    return commandLine;
}

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0)
        return std::string(buffer, static_cast<std::size_t>(n));
    return argv0;
}
