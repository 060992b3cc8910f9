#include "main.h"

#include "platform/core/Process.h"
#include "platform/widgets/Forms.h"
#include "support/SimpleIniFile.h"

#include <QApplication>
#include <QWidget>

int RunZelmora(int argc, char** argv) {
    InitProcess(argc, argv);
    InitSimpleIniFile(); // before any window exists
    QApplication app(argc, argv);
    Application.SetTitle("Zelmora");
    QWidget window;
    window.setWindowTitle("Zelmora(v5.2)");
    window.resize(1052, 499);
    window.show();
    return app.exec();
}
