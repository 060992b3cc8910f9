// Developer tool: how long the viewer takes to show a long report, on the
// side of the widget layer it is built for: the lines added, the window
// shown and everything pending handled, three runs, the best and the worst.
//   zelmora_viewer_fill_time [LINES]

#include "platform/widgets/Forms.h"
#include "shell/Startup.h"
#include "viewer/ContentScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    char program[] = "zelmora";
    char* args[] = {program};
    ZelmoraApplication app(1, args);
    TContentForm viewer;
    ContentForm = &viewer;
    // Lines as the item report writes them.
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back("Routine_" + std::to_string(i) + std::string(24, ' ') + "$" +
                        std::to_string(0x1000 + i) + "     " + std::to_string(i % 977) +
                        "   Unit_" + std::to_string(i % 61) + "   R");
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        viewer.Memo1->Lines.BeginUpdate();
        viewer.Memo1->Lines.Clear();
        for (const std::string& line : lines)
            viewer.Memo1->Lines.Add(line);
        viewer.Memo1->Lines.EndUpdate();
        viewer.Show();
        Application.ProcessMessages();
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%d lines: best %.3f s, worst %.3f s\n", count,
                *std::min_element(runs.begin(), runs.end()),
                *std::max_element(runs.begin(), runs.end()));
    ContentForm = nullptr;
    return 0;
}
