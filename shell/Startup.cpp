/*
 * Brings the program up in a fixed order: arguments, settings, toolkit, windows, message loop.
 * RunZelmora holds the application and the windows as locals, so the windows are destroyed before
 * the toolkit is finalized. Other code reaches the windows through globals set here.
 */
#include "Startup.h"

#include "platform/core/Process.h"
#include "platform/widgets/Forms.h"

#include <chrono>
#include <thread>

ZelmoraApplication::ZelmoraApplication(int argc, char** argv) {
    InitProcess(argc, argv);
    InitSimpleIniFile(); // before any window exists
    Application.Initialize(argc > 0 ? argv[0] : "zelmora");
    InstallFontSubstitutes();
    Application.SetTitle("Zelmora");
}

ZelmoraApplication::~ZelmoraApplication() {
    Application.Finalize();
}

int ZelmoraApplication::Exec() {
    return Application.Run();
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

// Main goes last because the treemap's click handler calls into it; each global is nulled before
// its window is destroyed.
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
    const auto start = std::chrono::steady_clock::now();
    // The button alone is not enough: it is still enabled before Timer1Timer, which stops the
    // timer, starts the reload.
    while (main_->Timer1->Enabled() || !main_->ReloadButton->isEnabled()) {
        // Checked only between pumps, so one long handler can overrun timeoutMs.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
        Application.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int RunZelmora(int argc, char** argv) {
    ZelmoraApplication app(argc, argv);
    ZelmoraWindows windows;
    windows.Main().show();
    return app.Exec();
}
