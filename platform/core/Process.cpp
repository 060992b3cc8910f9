#include "Process.h"

#include "Os.h"
#include "TextFile.h"

namespace {
std::string commandLine;
std::vector<std::string> arguments;
std::string argv0;
} // namespace

void InitProcess(int argc, char** argv) {
    argv0 = argc > 0 && argv[0] ? argv[0] : "";
    arguments = os::Arguments(argc, argv);
    if (std::optional<std::string> native = os::NativeCommandLine()) {
        commandLine = std::move(*native);
        return;
    }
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

const std::vector<std::string>& ProgramArguments() {
    return arguments;
}

std::string ProgramFilePath() {
    std::string path = os::ProgramFile();
    return path.empty() ? argv0 : path;
}

bool WriteToStandardOutput(std::string_view text) {
    return os::WriteStandardOutput(WithNativeLineEnds(text));
}

bool WriteToStandardError(std::string_view text) {
    return os::WriteStandardError(WithNativeLineEnds(text));
}
