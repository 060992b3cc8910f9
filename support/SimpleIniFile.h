#pragma once

// The settings file: an ini file that also stores and restores the state of a
// control by its kind, and a string list as one value.

#include "platform/core/Classes.h"
#include "platform/core/Controls.h"
#include "platform/core/IniFiles.h"

#include <string>

// The current directory at start-up followed by the program file's name with
// the extension ".ini". Fixed once by InitSimpleIniFile before any window exists.
// A current directory deleted before the start counts by the path it had.
extern std::string DefaultIniFileName;

// Computes DefaultIniFileName; later calls leave it unchanged.
void InitSimpleIniFile();

// The rule behind DefaultIniFileName, for a given folder and program path; an
// empty folder leaves the bare file name.
std::string MakeDefaultIniFileName(const std::string& currentDir, const std::string& programPath);

class TSimpleIniFile : public TIniFile {
public:
    // An empty name means DefaultIniFileName. Creating the object does not touch the file.
    explicit TSimpleIniFile(const std::string& fileName);
    ~TSimpleIniFile() override;

    void WriteStrings(const std::string& section, const std::string& key, const TStringList& list);
    void ReadStrings(const std::string& section, const std::string& key, TStringList& list);

    // Stores or restores control by its kind; other kinds are left alone.
    void SaveControl(const std::string& section, IComponent& control);
    void LoadControl(const std::string& section, IComponent& control);
};
