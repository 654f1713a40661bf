#include "ui/app.h"

#include "ui/main_ui.h"
#include "ui/remembered_state.h"

frameMain* createMainWindow() {
  return new frameMain(nullptr, 0, "Corvane-nlp", wxPoint(50, 50), wxSize(1280, 900),
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
}

bool MyApp::OnInit() {
  frameMain* frame = createMainWindow();
  frame->rememberIn(corvane::ui::rememberedStatePath());
  frame->Show();
  return true;
}
