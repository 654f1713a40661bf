// The application object: builds and shows the one main window.
#pragma once

#include <wx/app.h>

class MyApp : public wxApp {
 public:
  // Command-line arguments are ignored: the program has no options.
  bool OnInit() override;
};

// The main window as the program opens it: centred, 1280 x 900.
class frameMain;
frameMain* createMainWindow();
