#include "SimpleIniFile.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"

#include <algorithm>

std::string DefaultIniFileName;

std::string MakeDefaultIniFileName(const std::string& currentDir, const std::string& programPath) {
    const std::string name = ChangeFileExt(ExtractFileName(programPath), ".ini");
    // An unknown folder is not the root folder: the bare name stays in the current one.
    return currentDir.empty() ? name : IncludeTrailingPathDelimiter(currentDir) + name;
}

void InitSimpleIniFile() {
    // A deleted start folder keeps its path, so writes there fail and say so.
    if (DefaultIniFileName.empty())
        DefaultIniFileName = MakeDefaultIniFileName(CurrentFolderPath(), ProgramFilePath());
}

TSimpleIniFile::TSimpleIniFile(const std::string& fileName)
    : TIniFile(fileName.empty() ? DefaultIniFileName : fileName) {}

// Every write is on disk already: nothing is left to flush.
TSimpleIniFile::~TSimpleIniFile() = default;

void TSimpleIniFile::SaveControl(const std::string& section, IRadioGroup& group) {
    WriteInteger(section, "Index", group.ItemIndex());
}

void TSimpleIniFile::LoadControl(const std::string& section, IRadioGroup& group) {
    // A stored order below the first item counts as the default order; the
    // group itself keeps one above the last item to the last.
    group.SetItemIndex(std::max(ReadInteger(section, "Index", 0), 0));
}

void TSimpleIniFile::SaveControl(const std::string& section, ICheckBox& check) {
    WriteBool(section, check.Name(), check.Checked());
}

void TSimpleIniFile::LoadControl(const std::string& section, ICheckBox& check) {
    check.SetChecked(ReadBool(section, check.Name(), false));
}
