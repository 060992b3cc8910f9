#pragma once

// Finding the project's files and reading the listing and the log, without
// any widget (the report tool uses the same code).

#include "platform/core/Classes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The project path from the process' whole command line: everything after
// the program's own path, trimmed and without enclosing double quotes.
std::string ProjectPathFromCommandLine(std::string_view commandLine);

// Reads the device name (first usable "Name=" line) and the source extension
// (first usable "File0=" line) from the project file. Raises the file errors;
// what was read before an error stays in the two outputs.
void ReadProjectFile(const std::string& projectPath, std::string& deviceName,
                     std::string& sourceExt);

// The files beside path with path's name and another extension that name a
// device and a first source file the way a project file does: where a listing or log was given in
// the project file's place, the project file meant.
std::vector<std::string> ProjectFilesBeside(const std::string& path);

// The project's name as the caption and the reports show it: the listing
// path's file name without its extension.
std::string ProjectNameOf(const std::string& listFileName);

// Whether anything (a file, a folder) stands at path.
bool PathExists(const std::string& path);

// Reads the whole listing into lines. Returns false, leaving lines as they
// were, when it cannot be opened or read, also while another process holds it
// open for writing (the compiler still writing it), and when it is no regular
// file or larger than MaxReadableFileSize.
// Raises EFileChanged when it changed while it was read. pump, when given,
// lets the window breathe during a large load. sieve, when given, sifts the
// lines as they are split.
bool LoadListing(const std::string& path, TStringList& lines,
                 const std::function<void()>& pump = {}, TLineSieve* sieve = nullptr);
// Whether another process has the listing open for writing: the compiler is
// still writing it.
bool ListingHeldByWriter(const std::string& path);

// The log's first line that contains "USED ROM" (any case), upper-cased.
// Raises the file errors.
std::optional<std::string> FirstUsedRomLine(const std::string& logPath);
bool IsUsedRomLine(const std::string& line);
// Each line of the log in turn while visit returns true; nothing without a
// log. Raises the file errors.
void ForEachLogLine(const std::string& logPath,
                    const std::function<bool(const std::string& line)>& visit);

// The size unit a "USED ROM" line states: the text between its first "(" and
// its first ")", or "Unknown (no logfile)". ERangeError for a position beyond
// 65535.
std::string SizeUnitOf(const std::string& usedRomLine);

// The size unit from the log's first line that contains "USED ROM" (any case):
// the upper-cased text between the line's first "(" and its first ")", or
// "Unknown (no logfile)". Nothing when the log is missing or has no such line.
// Raises the file errors, and ERangeError for a position beyond 65535.
std::optional<std::string> ReadLogSizeUnit(const std::string& logPath);
