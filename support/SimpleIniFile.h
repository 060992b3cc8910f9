#pragma once

// The settings file: an ini file that also stores and restores the state of
// the window's radio groups and check boxes.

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

    // A radio group's item index, under the key "Index" whatever the group's
    // name: each group has a section of its own.
    void SaveControl(const std::string& section, IRadioGroup& group);
    void LoadControl(const std::string& section, IRadioGroup& group);

    // A check box's state as a boolean under its name; a missing key is unticked.
    void SaveControl(const std::string& section, ICheckBox& check);
    void LoadControl(const std::string& section, ICheckBox& check);
};
