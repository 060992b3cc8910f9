#pragma once

// What the process knows about its own start: the command line as one text,
// as Windows reports it, the arguments, the program file's path, and its
// standard output and error.

#include <string>
#include <string_view>
#include <vector>

// Records the start. The command line is Windows' own; elsewhere it is
// rebuilt from argv: the program path in double quotes followed by the
// arguments joined by blanks.
void InitProcess(int argc, char** argv);

// Replaces the command line text; lets tests act as a given start.
void SetCommandLine(std::string commandLine);

const std::string& GetCommandLine();

// The arguments after the program, one by one; UTF-8 on Windows too.
const std::vector<std::string>& ProgramArguments();

// Full path of the running program file.
std::string ProgramFilePath();

// Writes text to standard output or standard error with the system's line
// ends (CR LF on Windows). Returns false when it could not.
bool WriteToStandardOutput(std::string_view text);
bool WriteToStandardError(std::string_view text);
