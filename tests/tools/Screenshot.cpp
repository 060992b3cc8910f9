// Developer tool: starts Zelmora offscreen on a project, waits for the first
// reload, and saves pictures of the main window (and of the viewer when a
// report is open) as PNG files.
//   zelmora_screenshot PROJECTFILE OUT.png [module|items]

#include "platform/core/Process.h"
#include "platform/widgets/Forms.h"
#include "shell/main.h"
#include "viewer/ContentScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zelmora_screenshot PROJECTFILE OUT.png [module|items]\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* args[] = {"zelmora", argv[1]};
    InitProcess(2, const_cast<char**>(args));
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    Application.SetTitle("Zelmora");
    TForm1 form;
    Form1 = &form;
    TContentForm viewer;
    ContentForm = &viewer;
    form.show();
    QElapsedTimer clock;
    clock.start();
    while ((form.Timer1->Enabled() || !form.ReloadButton->isEnabled()) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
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
        viewer.grab().save((std::string(argv[2]) + ".viewer.png").c_str());
    }
    ContentForm = nullptr;
    Form1 = nullptr;
    return 0;
}
