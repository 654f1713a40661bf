// The application object: builds and shows the one main window.
#pragma once

#include <wx/app.h>

#include "ui/dialogs/prompts.h"

class MyApp : public wxApp {
 public:
  bool OnInit() override;

 private:
  corvane::ui::DialogPrompts prompts_;
};

// The main window as the program opens it: centred, 1280 x 900, talking to
// the user through `prompts`.
class frameMain;
frameMain* createMainWindow(corvane::ui::Prompts& prompts);
