// Runs the desktop program's tests inside a started toolkit (a display is
// needed: run under xvfb-run). Toolkit assertions fail the current test.
#include <gtest/gtest.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "ui_test_app.h"

wxIMPLEMENT_APP_NO_MAIN(UiTestApp);

namespace {

void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str().data(), line)
      << "toolkit assertion in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
      << message.utf8_str().data();
}

}  // namespace

void UiTestApp::deleteDestroyedWindows() { DeletePendingObjects(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "ui_tests: the toolkit could not start (is there a display? use xvfb-run -a)\n");
    return 1;
  }
  // An active loop lets the window repaint and tests handle queued events.
  wxGUIEventLoop loop;
  wxEventLoopActivator activeLoop(&loop);
  wxSetAssertHandler(failOnAssert);
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
