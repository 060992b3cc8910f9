// The folders form layers: each may include only the folders listed for it,
// so the core never reaches Qt or the windows and no two folders include
// each other. The widget layer's headers are free of any toolkit: only its
// qt/ side reaches Qt, and the windows' code names no Qt type. The system's
// own headers stay on its sides: the POSIX ones in OsPosix.cpp, the Windows
// ones in OsWindows.cpp and the widget layer's win32/ side. Tests, benchmarks
// and fuzz targets outside the table may call the system to stage what they
// test.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifndef ZELMORA_SOURCE_DIR
#error "ZELMORA_SOURCE_DIR must name the source tree"
#endif

namespace {
namespace fs = std::filesystem;

// Folder -> folders it may include (besides itself). "Qt" stands for any
// <Q...> header.
const std::map<std::string, std::set<std::string>> allowed = {
    {"platform/core", {}},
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
    {"platform/widgets/win32", {"platform/core", "platform/widgets"}},
    {"viewer", {"platform/core", "platform/widgets", "support", "layout", "views"}},
    {"shell",
     {"platform/core", "platform/widgets", "support", "analysis", "project", "layout", "views",
      "viewer"}},
    {"forms", {"platform/core", "platform/widgets", "shell", "viewer"}},
    // Tests, benchmarks and window-less fuzz targets share it: the core's layers.
    {"tests/support", {"platform/core", "support", "analysis", "project", "layout", "views"}},
};

// The innermost folder of the table that holds the file.
std::string folderOf(const std::string& relative) {
    std::string found;
    for (const auto& [folder, uses] : allowed)
        if (relative.starts_with(folder + "/") && folder.size() > found.size())
            found = folder;
    return found;
}

enum class System { None, Posix, Windows };

// The files (or, ending in '/', folders) that are a system's side: only they
// include its headers.
const std::map<std::string, System> systemSides = {
    {"platform/core/OsPosix.cpp", System::Posix},
    {"platform/core/OsWindows.cpp", System::Windows},
    {"platform/widgets/win32/", System::Windows},
};

System sideOf(const std::string& relative) {
    for (const auto& [place, system] : systemSides)
        if (place.ends_with('/') ? relative.starts_with(place) : relative == place)
            return system;
    return System::None;
}

// Whose header it is: Windows' own (and its C runtime's), POSIX's, or neither
// (the C++ library, our own, Qt).
System systemOfHeader(std::string header) {
    for (char& c : header)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::set<std::string> win32 = {
        "windows.h",  "windowsx.h", "winuser.h", "wingdi.h",  "commctrl.h",        "commdlg.h",
        "shellapi.h", "shlobj.h",   "uxtheme.h", "winbase.h", "shellscalingapi.h", "winnt.h",
        "winreg.h",   "winsock2.h", "io.h",      "direct.h",  "process.h",         "share.h"};
    static const std::set<std::string> posix = {
        "unistd.h", "fcntl.h",  "dirent.h",  "pthread.h", "signal.h",  "csignal",     "sched.h",
        "malloc.h", "poll.h",   "termios.h", "spawn.h",   "dlfcn.h",   "semaphore.h", "pwd.h",
        "grp.h",    "syslog.h", "libgen.h",  "glob.h",    "fnmatch.h", "netdb.h"};
    if (win32.count(header))
        return System::Windows;
    for (const std::string_view folder : {"sys/", "linux/", "netinet/", "arpa/"})
        if (header.starts_with(folder))
            return System::Posix;
    return posix.count(header) ? System::Posix : System::None;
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
                    const System system = systemOfHeader(target);
                    if (system != System::None) {
                        EXPECT_TRUE(sideOf(name) == system)
                            << name << " includes " << target << " outside that system's side";
                    }
                    if (system == System::Windows) {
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
    // A side renamed away would leave its headers allowed nowhere, unnoticed.
    for (const auto& [place, system] : systemSides) {
        EXPECT_TRUE(fs::exists(root / place)) << place;
    }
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
