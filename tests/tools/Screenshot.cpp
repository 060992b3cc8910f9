// Developer tool: starts Zelmora offscreen on a project, waits for the first
// reload, and saves pictures of the main window (and of the viewer when a
// report is open) as PNG files.
//   zelmora_screenshot PROJECTFILE OUT.png [module|items]

#include "shell/Startup.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zelmora_screenshot PROJECTFILE OUT.png [module|items]\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char program[] = "zelmora";
    char* args[] = {program, argv[1]};
    ZelmoraApplication app(2, args);
    ZelmoraWindows windows;
    TForm1& form = windows.Main();
    windows.ShowAndWaitForFirstReload(10000);
    form.ModuleStringGrid->Sync();
    form.StringGrid1->Sync();
    form.grab().save(argv[2]);
    if (argc > 3) {
        std::string which = argv[3];
        if (which == "module")
            form.ToClipBoardButton1Click();
        else
            form.ToClipBoardButton2Click();
        QCoreApplication::processEvents();
        windows.Viewer().grab().save((std::string(argv[2]) + ".viewer.png").c_str());
    }
    return 0;
}
