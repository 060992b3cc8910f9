// The folders form layers: each may include only the folders listed for it,
// so the core never reaches Qt or the windows and no two folders include
// each other.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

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
    {"analysis", {"platform/core", "support"}},
    {"project", {"platform/core", "support", "analysis"}},
    {"layout", {"platform/core"}},
    {"views", {"platform/core", "support", "analysis", "project", "layout"}},
    {"report", {"platform/core", "support", "analysis", "project", "layout", "views"}},
    {"platform/widgets", {"platform/core", "Qt"}},
    {"viewer", {"platform/core", "platform/widgets", "support", "layout", "views", "Qt"}},
    {"shell",
     {"platform/core", "platform/widgets", "support", "analysis", "project", "layout", "views",
      "viewer", "Qt"}},
    {"forms", {"platform/core", "platform/widgets", "shell", "viewer", "Qt"}},
};

std::string folderOf(const std::string& relative) {
    for (const auto& [folder, uses] : allowed)
        if (relative.starts_with(folder + "/"))
            return folder;
    return {};
}
} // namespace

TEST(Layering, FoldersIncludeOnlyTheLayersBelowThem) {
    const fs::path root = ZELMORA_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    int files = 0;
    for (const auto& [folder, uses] : allowed) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp")
                continue;
            const std::string name = fs::relative(entry.path(), root).generic_string();
            if (folderOf(name) != folder)
                continue; // platform/core is not platform/widgets
            ++files;
            std::ifstream in(entry.path());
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
                    continue;
                }
                const std::string to = folderOf(target);
                if (target.find('/') == std::string::npos || to == folder)
                    continue; // its own folder
                EXPECT_TRUE(uses.count(to)) << name << " includes " << target;
            }
        }
    }
    EXPECT_GT(files, 40);
}
