#include "ui/dialogs/prompts.h"

#include <wx/colordlg.h>
#include <memory>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace corvane::ui {

void DialogPrompts::tell(const wxString& text, const wxString& caption) {
  wxMessageDialog dialog(nullptr, text, caption, wxOK | wxCENTRE | wxICON_INFORMATION);
  // wxGTK leaves a box untitled when its caption is the toolkit's default,
  // "Message". The native dialog exists once the modal loop runs; the title
  // is given to it then, and only while it is still shown.
  auto shown = std::make_shared<wxMessageDialog*>(&dialog);
  wxTheApp->CallAfter([shown, caption] {
    if (*shown != nullptr) (*shown)->wxTopLevelWindow::SetTitle(caption);
  });
  dialog.ShowModal();
  *shown = nullptr;
}

std::size_t DialogPrompts::ask(wxWindow* parent, const wxString& text, const wxString& caption,
                               const std::vector<wxString>& answers) {
  const bool three = answers.size() == 3;
  const long buttons = three ? wxYES_NO | wxCANCEL : wxOK | wxCANCEL;
  wxMessageDialog dialog(parent, text, caption, buttons | wxCANCEL_DEFAULT | wxCENTRE | wxICON_QUESTION);
  // Each button gets its first letter as its mnemonic.
  auto button = [&](std::size_t k) { return wxMessageDialog::ButtonLabel("&" + answers[k]); };
  if (three)
    dialog.SetYesNoCancelLabels(button(0), button(1), button(2));
  else
    dialog.SetOKCancelLabels(button(0), button(1));
  switch (dialog.ShowModal()) {
    case wxID_YES:
    case wxID_OK: return 0;
    case wxID_NO: return 1;
    default: return answers.size() - 1;
  }
}

std::optional<wxString> DialogPrompts::choosePath(wxWindow* parent, const FileRequest& request) {
  wxFileDialog dialog(parent, request.message, request.folder, wxEmptyString, request.wildcard, request.style,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

std::optional<wxColour> DialogPrompts::chooseColour(wxWindow* parent, const wxColourData& data) {
  wxColourData request = data;
  wxColourDialog dialog(parent, &request);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetColourData().GetColour();
}

bool DialogPrompts::openDocument(const wxString& path) { return wxLaunchDefaultApplication(path); }

}  // namespace corvane::ui
