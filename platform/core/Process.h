#pragma once

// What the process knows about its own start: the command line as one text,
// rebuilt the way Windows reports it, and the program file's path.

#include <string>

// Records argv at program start. The command line becomes the program path in
// double quotes followed by the arguments joined by blanks.
void InitProcess(int argc, char** argv);

// Replaces the command line text; lets tests act as a given start.
void SetCommandLine(std::string commandLine);

const std::string& GetCommandLine();

// Full path of the running program file.
std::string ProgramFilePath();
