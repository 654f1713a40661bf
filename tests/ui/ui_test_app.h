// The application object of the UI tests: no window of its own.
#pragma once

#include <wx/app.h>

class UiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Frees windows whose Destroy() waits for an idle time that tests lack.
  void deleteDestroyedWindows();
};

wxDECLARE_APP(UiTestApp);
