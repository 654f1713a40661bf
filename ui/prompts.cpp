/*
 * Sends every request made through prompts() to one current object, at first the one that opens
 * real dialogs. A ScopedPrompts swaps in another for its lifetime and then puts the former back. A
 * cancelled dialog gives an empty optional.
 */
#include "ui/prompts.h"

#include <wx/colordlg.h>
#include <wx/msgdlg.h>

namespace corvane::ui {

namespace {

DialogPrompts dialogPrompts;
Prompts* current = &dialogPrompts;

}  // namespace

void DialogPrompts::tell(const wxString& text, const wxString& caption) {
  wxMessageBox(text, caption, wxOK | wxCENTRE | wxICON_INFORMATION, nullptr);
}

std::optional<wxString> DialogPrompts::choosePath(wxWindow* parent, const FileRequest& request) {
  wxFileDialog dialog(parent, request.message, wxEmptyString, wxEmptyString, request.wildcard, request.style,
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

Prompts& prompts() { return *current; }

// previous_ is set before current changes. Nested scopes must end in reverse order, and the
// replacement must outlive its scope.
ScopedPrompts::ScopedPrompts(Prompts& replacement) : previous_(current) { current = &replacement; }

ScopedPrompts::~ScopedPrompts() { current = previous_; }

}  // namespace corvane::ui
