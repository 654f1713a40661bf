#include "ui/app.h"

#include "ui/window/main_window.h"
#include "ui/window/remembered_state.h"

frameMain* createMainWindow(corvane::ui::Prompts& prompts) {
  return new frameMain(nullptr, 0, "Corvane-nlp", wxPoint(50, 50), wxSize(1280, 900),
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, prompts);
}

// A file named on the command line (a double-clicked .mem file, say) opens
// as a dropped one does, once the window is up.
bool MyApp::OnInit() {
  frameMain* frame = createMainWindow(prompts_);
  frame->rememberIn(corvane::ui::rememberedStatePath());
  frame->Show();
  if (argc > 1) {
    wxArrayString files;
    files.Add(argv[1]);
    frame->CallAfter([frame, files] { frame->dropFiles(files); });
  }
  return true;
}
