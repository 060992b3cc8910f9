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

TSimpleIniFile::~TSimpleIniFile() {
    UpdateFile();
}

void TSimpleIniFile::WriteStrings(const std::string& section, const std::string& key,
                                  const TStringList& list) {
    std::string quoted = "'";
    for (char c : list.CommaText()) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    WriteString(section, key, quoted);
}

void TSimpleIniFile::ReadStrings(const std::string& section, const std::string& key,
                                 TStringList& list) {
    // The ini read drops the enclosing quotes; undoing the doubling as well
    // makes a stored list read back exactly as it was written.
    std::string value = ReadString(section, key, "");
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        text += value[i];
        if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'')
            ++i;
    }
    list.SetCommaText(text);
}

namespace {
void saveEditText(TSimpleIniFile& ini, const std::string& section, IEditText& edit) {
    if (edit.Modified())
        ini.WriteString(section, edit.Name(), edit.Text());
    edit.SetModified(false);
}

void loadEditText(TSimpleIniFile& ini, const std::string& section, IEditText& edit) {
    edit.SetText(ini.ReadString(section, edit.Name(), ""));
    edit.SetModified(false);
}
} // namespace

void TSimpleIniFile::SaveControl(const std::string& section, IComponent& control) {
    if (auto* check = dynamic_cast<ICheckBox*>(&control)) {
        WriteBool(section, check->Name(), check->Checked());
    } else if (auto* edit = dynamic_cast<IEdit*>(&control)) {
        saveEditText(*this, section, *edit);
    } else if (auto* mask = dynamic_cast<IMaskEdit*>(&control)) {
        saveEditText(*this, section, *mask);
    } else if (auto* labeled = dynamic_cast<ILabeledEdit*>(&control)) {
        saveEditText(*this, section, *labeled);
    } else if (auto* combo = dynamic_cast<IComboBox*>(&control)) {
        WriteString(section, combo->Name(), combo->Text());
        WriteStrings(section, combo->Name() + "_list", combo->Items());
    } else if (auto* radio = dynamic_cast<IRadioGroup*>(&control)) {
        WriteInteger(section, "Index", radio->ItemIndex());
    }
}

void TSimpleIniFile::LoadControl(const std::string& section, IComponent& control) {
    if (auto* check = dynamic_cast<ICheckBox*>(&control)) {
        check->SetChecked(ReadBool(section, check->Name(), false));
    } else if (auto* edit = dynamic_cast<IEdit*>(&control)) {
        loadEditText(*this, section, *edit);
    } else if (auto* mask = dynamic_cast<IMaskEdit*>(&control)) {
        loadEditText(*this, section, *mask);
    } else if (auto* labeled = dynamic_cast<ILabeledEdit*>(&control)) {
        loadEditText(*this, section, *labeled);
    } else if (auto* combo = dynamic_cast<IComboBox*>(&control)) {
        combo->SetText(ReadString(section, combo->Name(), ""));
        TStringList items;
        ReadStrings(section, combo->Name() + "_list", items);
        combo->SetItems(items);
        const std::string wanted = Trim(combo->Text());
        int found = -1;
        for (int i = 0; i < items.Count() && found < 0; ++i)
            if (AnsiSameText(items[static_cast<std::size_t>(i)], wanted))
                found = i;
        // Selecting no item would wipe the restored text, so only a match is selected.
        if (found >= 0)
            combo->SetItemIndex(found);
    } else if (auto* radio = dynamic_cast<IRadioGroup*>(&control)) {
        // A stored order below the first item counts as the default order; the
        // group itself keeps one above the last item to the last.
        radio->SetItemIndex(std::max(ReadInteger(section, "Index", 0), 0));
    }
}
