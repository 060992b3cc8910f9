// Developer tool: starts Zelmora offscreen on a project, waits for the first
// reload, and saves pictures of the main window, the viewer with the item
// report, the treemap and the routine window of the first routine that has
// a caller and a callee as PNG files in a folder.
//   zelmora_screenshot PROJECTFILE FOLDER

#include "platform/widgets/qt/QtNative.h"
#include "shell/Startup.h"
#include "viewer/RoutineForm.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zelmora_screenshot PROJECTFILE FOLDER\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char program[] = "zelmora";
    char* args[] = {program, argv[1]};
    ZelmoraApplication app(2, args);
    ZelmoraWindows windows;
    TForm1& form = windows.Main();
    if (!windows.ShowAndWaitForFirstReload(10000)) {
        std::cerr << "zelmora_screenshot: the first reload did not end\n";
        return 1;
    }
    const std::string folder = argv[2];
    form.ModuleStringGrid->Sync();
    form.StringGrid1->Sync();
    bool saved =
        NativeWidget(form)->grab().save(QString::fromStdString(folder + "/main-window.png"));
    form.ToClipBoardButton2Click();
    QCoreApplication::processEvents();
    saved = NativeWidget(windows.Viewer())
                ->grab()
                .save(QString::fromStdString(folder + "/report-viewer.png")) &&
            saved;
    form.TreemapButtonClick();
    windows.Treemap().resize(800, 500);
    QCoreApplication::processEvents();
    saved = NativeWidget(windows.Treemap())
                ->grab()
                .save(QString::fromStdString(folder + "/treemap.png")) &&
            saved;
    for (int row = 1; form.Model().Current().Calls && row < form.StringGrid1->RowCount(); ++row) {
        form.StringGrid1->SetRow(row);
        form.StringGrid1DblClick();
        TRoutineForm* routine = form.RoutineWindow();
        if (!routine || !routine->isVisible() || routine->CallersGrid->Cell(0, 1) == "(none)" ||
            routine->CalleesGrid->Cell(0, 1) == "(none)")
            continue;
        QCoreApplication::processEvents();
        saved = NativeWidget(*routine)->grab().save(
                    QString::fromStdString(folder + "/routine-window.png")) &&
                saved;
        break;
    }
    return saved ? 0 : 1;
}
