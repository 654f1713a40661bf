// The one seam through which the desktop program talks to the user in modal
// boxes (message boxes, file choosers and the colour chooser) and hands
// documents to the desktop's viewer. The program gives the window its
// DialogPrompts; tests give it their own Prompts and answer without any
// dialog appearing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/colourdata.h>
#include <wx/filedlg.h>
#include <wx/string.h>
#include <wx/window.h>

namespace corvane::ui {

struct FileRequest {
  wxString message;
  wxString wildcard;
  long style;
  // Which chooser this is, for remembering the folder it was last used in.
  const char* name;
  // The folder the chooser opens in; empty leaves it to the toolkit.
  wxString folder;
};

inline const FileRequest kOpenTextFile{"Open File~", "Text Files (*.txt)|*.txt", wxFD_OPEN, "load_data", {}};
inline const FileRequest kSaveTextFile{"Save File~", "Text Files (*.txt)|*.txt", wxFD_SAVE, "export", {}};
inline const FileRequest kOpenMemoryFile{"Open File~", "Corvane Files (*.mem)|*.mem", wxFD_OPEN, "load_model", {}};
// Saving a memory replaces the file: the chooser asks before it does.
inline const FileRequest kSaveMemoryFile{"Save File~", "Corvane Files (*.mem)|*.mem",
                                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "save_model", {}};
inline const FileRequest* const kFileRequests[] = {&kOpenTextFile, &kSaveTextFile, &kOpenMemoryFile,
                                                   &kSaveMemoryFile};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button and an information icon, centred, with
  // no parent window.
  virtual void tell(const wxString& text, const wxString& caption) = 0;
  // A question to the user with a button for each of `answers`; returns the
  // index of the answer chosen. The last answer must be the one that changes
  // nothing: it is the default, and Escape or closing the box choose it.
  virtual std::size_t ask(wxWindow* parent, const wxString& text, const wxString& caption,
                          const std::vector<wxString>& answers) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<wxString> choosePath(wxWindow* parent, const FileRequest& request) = 0;
  // The chosen colour, or nothing when the user cancelled.
  virtual std::optional<wxColour> chooseColour(wxWindow* parent, const wxColourData& data) = 0;
  // Opens `path` in the desktop's viewer for its kind of file; false when
  // no viewer could be started.
  virtual bool openDocument(const wxString& path) = 0;
};

// The toolkit's own dialogs.
class DialogPrompts : public Prompts {
 public:
  void tell(const wxString& text, const wxString& caption) override;
  // Two or three answers.
  std::size_t ask(wxWindow* parent, const wxString& text, const wxString& caption,
                  const std::vector<wxString>& answers) override;
  std::optional<wxString> choosePath(wxWindow* parent, const FileRequest& request) override;
  std::optional<wxColour> chooseColour(wxWindow* parent, const wxColourData& data) override;
  bool openDocument(const wxString& path) override;
};

}  // namespace corvane::ui
