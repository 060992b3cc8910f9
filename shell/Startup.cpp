#include "Startup.h"

#include "platform/core/Process.h"
#include "platform/widgets/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ZelmoraApplication::ZelmoraApplication(int argc, char** argv) {
    InitProcess(argc, argv);
    InitSimpleIniFile(); // before any window exists
    static char programName[] = "zelmora";
    qtArgv_[0] = argc > 0 ? argv[0] : programName;
    app_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
    InstallFontSubstitutes();
    Application.SetTitle("Zelmora");
}

ZelmoraWindows::ZelmoraWindows() {
    main_ = std::make_unique<TForm1>();
    Form1 = main_.get();
    viewer_ = std::make_unique<TContentForm>();
    ContentForm = viewer_.get();
    treemap_ = std::make_unique<TTreemapForm>();
    TreemapForm = treemap_.get();
    treemap_->OnUnitClick = [this](const std::string& unit) { main_->SelectUnit(unit); };
}

ZelmoraWindows::~ZelmoraWindows() {
    TreemapForm = nullptr;
    treemap_.reset();
    ContentForm = nullptr;
    viewer_.reset();
    Form1 = nullptr;
    main_.reset();
}

bool ZelmoraWindows::ShowAndWaitForFirstReload(int timeoutMs) {
    main_->show();
    QElapsedTimer clock;
    clock.start();
    while (main_->Timer1->Enabled() || !main_->ReloadButton->isEnabled()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

int RunZelmora(int argc, char** argv) {
    ZelmoraApplication app(argc, argv);
    ZelmoraWindows windows;
    windows.Main().show();
    return app.Exec();
}
