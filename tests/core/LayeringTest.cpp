// The folders form layers: each may include only the folders listed for it,
// so the core never reaches Qt or the windows and no two folders include
// each other. The widget layer's headers are free of any toolkit: only its
// qt/ side reaches Qt and only its win32/ side (and the system layer's own
// Windows file) reaches <windows.h>, and the windows' code names no Qt type.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#ifndef ZELMORA_SOURCE_DIR
#error "ZELMORA_SOURCE_DIR must name the source tree"
#endif

namespace {
namespace fs = std::filesystem;

// Folder -> folders it may include (besides itself). "Qt" stands for any
// <Q...> header, "Windows" for the Win32 headers.
const std::map<std::string, std::set<std::string>> allowed = {
    {"platform/core", {"Windows"}},
    {"support", {"platform/core"}},
    {"analysis", {"platform/core", "support", "analysis/device"}},
    // The analysis' own folders: the device families, the code part's lexer,
    // then the passes of the call graph and of RAM. Outside the analysis
    // they count as "analysis".
    {"analysis/device", {"platform/core", "support"}},
    {"analysis/code", {"platform/core", "support", "analysis/device"}},
    {"analysis/calls",
     {"platform/core", "support", "analysis", "analysis/device", "analysis/code"}},
    {"analysis/ram", {"platform/core", "support", "analysis", "analysis/device", "analysis/code"}},
    {"project", {"platform/core", "support", "analysis"}},
    {"layout", {"platform/core"}},
    {"views", {"platform/core", "support", "analysis", "project", "layout"}},
    {"report", {"platform/core", "support", "analysis", "project", "layout", "views"}},
    {"platform/widgets", {"platform/core"}},
    {"platform/widgets/qt", {"platform/core", "platform/widgets", "Qt"}},
    {"platform/widgets/win32", {"platform/core", "platform/widgets", "Windows"}},
    {"viewer", {"platform/core", "platform/widgets", "support", "layout", "views"}},
    {"shell",
     {"platform/core", "platform/widgets", "support", "analysis", "project", "layout", "views",
      "viewer"}},
    {"forms", {"platform/core", "platform/widgets", "shell", "viewer"}},
};

// The innermost folder of the table that holds the file.
std::string folderOf(const std::string& relative) {
    std::string found;
    for (const auto& [folder, uses] : allowed)
        if (relative.starts_with(folder + "/") && folder.size() > found.size())
            found = folder;
    return found;
}

bool isWindowsHeader(std::string header) {
    for (char& c : header)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::set<std::string> win32 = {
        "windows.h",  "windowsx.h", "winuser.h", "wingdi.h",  "commctrl.h",       "commdlg.h",
        "shellapi.h", "shlobj.h",   "uxtheme.h", "winbase.h", "shellscalingapi.h"};
    return win32.count(header) > 0;
}

// Every source file of the folder itself (not of a folder nested in it).
std::vector<fs::path> sourcesOf(const fs::path& root, const std::string& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(root / folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if ((ext == ".h" || ext == ".cpp") &&
            folderOf(fs::relative(entry.path(), root).generic_string()) == folder)
            files.push_back(entry.path());
    }
    return files;
}
} // namespace

TEST(Layering, FoldersIncludeOnlyTheLayersBelowThem) {
    const fs::path root = ZELMORA_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    int files = 0;
    for (const auto& [folder, uses] : allowed) {
        for (const fs::path& path : sourcesOf(root, folder)) {
            const std::string name = fs::relative(path, root).generic_string();
            const bool header = path.extension() == ".h";
            ++files;
            std::ifstream in(path);
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string target = m[2];
                if (m[1] == "<") {
                    if (target.starts_with("Q")) {
                        EXPECT_TRUE(uses.count("Qt")) << name << " includes Qt's " << target;
                    }
                    if (isWindowsHeader(target)) {
                        EXPECT_TRUE(uses.count("Windows")) << name << " includes " << target;
                        // Its macros would rename our names wherever the header goes.
                        EXPECT_TRUE(!header || folder == "platform/widgets/win32")
                            << name << " is a header and includes " << target;
                    }
                    continue;
                }
                std::string to = folderOf(target);
                if (to.starts_with("analysis/") && !folder.starts_with("analysis"))
                    to = "analysis";
                if (target.find('/') == std::string::npos || to == folder)
                    continue; // its own folder
                EXPECT_TRUE(uses.count(to)) << name << " includes " << target;
            }
        }
    }
    EXPECT_GT(files, 40);
}

// The windows are written once, against the widget layer: no Qt type, no
// Win32 type, no call into either toolkit.
TEST(Layering, WindowsNameNoToolkit) {
    const fs::path root = ZELMORA_SOURCE_DIR;
    const std::regex toolkit(
        R"(\bQ[A-Z][A-Za-z]+\b|\bQt::|\bq(?:object|Debug|Warning)\w*|\b(?:HWND|HDC|WPARAM|LPARAM|LRESULT|UINT|DWORD)\b|::(?:SendMessage|PostMessage|GetDC)\w*)");
    int files = 0;
    for (const std::string folder : {"forms", "viewer", "shell", "platform/widgets"}) {
        for (const fs::path& path : sourcesOf(root, folder)) {
            ++files;
            const std::string name = fs::relative(path, root).generic_string();
            std::ifstream in(path);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const std::string code = line.substr(0, line.find("//"));
                std::smatch m;
                EXPECT_FALSE(std::regex_search(code, m, toolkit))
                    << name << ":" << number << " names " << m.str();
            }
        }
    }
    EXPECT_GT(files, 20);
}
