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

}  // namespace

void frameMain::acceptDroppedFiles() { SetDropTarget(new WindowFileDrop(this)); }
