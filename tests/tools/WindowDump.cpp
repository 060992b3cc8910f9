// Developer tool: starts the window on a project as the program does, waits
// for the first reload and writes what it shows (captions, every grid cell,
// labels, buttons, radio groups, the item report in the viewer) as text, so
// that the sides of the widget layer can be compared line by line.
//   zelmora_window_dump PROJECTFILE OUTPUTFILE

#include "platform/core/Process.h"
#include "shell/Startup.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {
void dumpGrid(std::ostream& out, const TStringGrid& grid) {
    out << "grid " << grid.Name() << " " << grid.RowCount() << "x" << grid.ColCount() << "\n";
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColCount(); ++c)
            out << (c ? "\t" : "  ") << grid.Cell(c, r);
        out << "\n";
    }
}

void dumpControl(std::ostream& out, const TControl& control, const std::string& text) {
    out << control.Name() << (control.isHidden() ? " hidden" : "")
        << (control.isEnabled() ? "" : " disabled") << " = " << text << "\n";
}
} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    if (argc < 3) {
        std::cerr << "usage: zelmora_window_dump PROJECTFILE OUTPUTFILE\n";
        return 2;
    }
    char program[] = "zelmora";
    char* args[] = {program, argv[1]};
    ZelmoraApplication app(2, args);
    // Windows reads its own command line, which also names the output file.
    SetCommandLine("\"zelmora\" \"" + std::string(argv[1]) + "\"");
    ZelmoraWindows windows;
    TForm1& f = windows.Main();
    if (!windows.ShowAndWaitForFirstReload(20000)) {
        std::cerr << "zelmora_window_dump: the first reload did not end\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "caption = " << f.Caption() << "\n";
    dumpGrid(out, *f.ModuleStringGrid);
    dumpGrid(out, *f.StringGrid1);
    for (const TLabel* label :
         {f.Label1, f.Label2, f.Label3, f.Label4, f.Label5, f.Label6, f.Label7, f.Label8, f.Label9,
          f.Label10, f.FillLabel, f.RamFillLabel, f.TotalsLabel, f.ChangeLabel})
        dumpControl(out, *label, label->Caption());
    for (const TButton* button :
         {f.ReloadButton, f.ProcessButton, f.ToClipBoardButton1, f.ToClipBoardButton2,
          f.TreemapButton, f.ChangesButton, f.CompareButton, f.RamButton})
        dumpControl(out, *button, button->text());
    dumpControl(out, *f.WatchCheckBox, f.WatchCheckBox->text());
    for (const TRadioGroup* group : {f.RadioGroup1, f.RadioGroup2}) {
        std::string items;
        for (int i = 0; i < group->ItemCount(); ++i)
            items += (i ? "|" : "") + group->Button(i)->text();
        dumpControl(out, *group,
                    group->title() + " [" + items + "] " + std::to_string(group->ItemIndex()));
    }
    dumpControl(out, *f.FillBar, std::to_string(f.FillBar->Fraction()));
    f.ToClipBoardButton2Click();
    out << "viewer = " << windows.Viewer().Caption() << "\n" << windows.Viewer().Memo1->Text();
    return out ? 0 : 1;
}
