// Files dropped on the window load as Load Data... and Load Model... would
// load them.
#include <wx/dnd.h>
#include <wx/filename.h>

#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"

namespace {

class WindowFileDrop : public wxFileDropTarget {
 public:
  explicit WindowFileDrop(frameMain* window) : window_(window) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override { return window_->dropFiles(files); }

 private:
  frameMain* window_;
};

bool isMemoryFile(const wxString& path) { return wxFileName(path).GetExt().IsSameAs("mem", false); }

}  // namespace

void frameMain::acceptDroppedFiles() { SetDropTarget(new WindowFileDrop(this)); }

bool frameMain::dropFiles(const wxArrayString& files) {
  // The menus are off during a run for the same reason: the worker owns the
  // memory and the corpus until it ends.
  if (worker_.busy()) {
    corvane::ui::prompts().tell("A training run is active: stop it before loading a file.", "Message");
    return false;
  }
  if (files.size() != 1) {
    corvane::ui::prompts().tell("Drop one file at a time: a .mem memory file or a text corpus.", "Message");
    return false;
  }
  if (isMemoryFile(files[0]))
    loadModelFrom(files[0]);
  else
    loadDataFrom(files[0]);
  return true;
}
