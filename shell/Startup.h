#pragma once

// Starting Zelmora: the application object and the two windows, in the
// order the program creates them. The program, the tests, the benchmarks and
// the screenshot tool all start it this way.

#include "shell/main.h"
#include "viewer/ContentScreen.h"
#include "viewer/TreemapForm.h"

#include <memory>

class ZelmoraApplication {
public:
    // Takes the project path from the arguments; the toolkit gets none of
    // them, so a project path that looks like one of its options stays ours.
    ZelmoraApplication(int argc, char** argv);
    ~ZelmoraApplication();
    ZelmoraApplication(const ZelmoraApplication&) = delete;
    ZelmoraApplication& operator=(const ZelmoraApplication&) = delete;
    int Exec();
};

// The main window, the hidden viewer and the hidden treemap, created in this
// order and known to the program as Form1, ContentForm and TreemapForm while
// they live.
class ZelmoraWindows {
public:
    ZelmoraWindows();
    ~ZelmoraWindows();
    ZelmoraWindows(const ZelmoraWindows&) = delete;
    ZelmoraWindows& operator=(const ZelmoraWindows&) = delete;

    TForm1& Main() { return *main_; }
    TContentForm& Viewer() { return *viewer_; }
    TTreemapForm& Treemap() { return *treemap_; }

    // Shows the main window and waits until its first reload is over;
    // false when that takes longer than timeoutMs.
    bool ShowAndWaitForFirstReload(int timeoutMs);

private:
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TContentForm> viewer_;
    std::unique_ptr<TTreemapForm> treemap_;
};

// The program: runs Zelmora with the process' arguments, returns its exit code.
int RunZelmora(int argc, char** argv);
