// Accessible names on Windows: a wxAccessible per named window answers
// MSAA's name and description, and a text field's value is its text.
#include <wx/access.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ui/widgets/accessible_name.h"

namespace corvane::ui {

namespace {

class NamedAccessible : public wxWindowAccessible {
 public:
  explicit NamedAccessible(wxWindow* window) : wxWindowAccessible(window) {}

  wxAccStatus GetName(int childId, wxString* name) override {
    if (childId != wxACC_SELF || name_.empty()) return wxWindowAccessible::GetName(childId, name);
    *name = name_;
    return wxACC_OK;
  }

  wxAccStatus GetDescription(int childId, wxString* description) override {
    if (childId != wxACC_SELF || description_.empty()) return wxWindowAccessible::GetDescription(childId, description);
    *description = description_;
    return wxACC_OK;
  }

  wxAccStatus GetValue(int childId, wxString* value) override {
    auto* text = dynamic_cast<wxTextCtrlIface*>(GetWindow());  // plain and rich text fields
    if (childId != wxACC_SELF || text == nullptr) return wxWindowAccessible::GetValue(childId, value);
    *value = text->GetValue();
    return wxACC_OK;
  }

  wxString name_;
  wxString description_;
};

NamedAccessible& accessibleOf(wxWindow* window) {
  auto* accessible = dynamic_cast<NamedAccessible*>(window->GetAccessible());
  if (accessible == nullptr) {
    accessible = new NamedAccessible(window);
    window->SetAccessible(accessible);  // the window owns it
  }
  return *accessible;
}

}  // namespace

void setAccessibleName(wxWindow* window, const wxString& name) {
  window->SetName(name);
  accessibleOf(window).name_ = name;
}

void setAccessibleDescription(wxWindow* window, const wxString& description) {
  accessibleOf(window).description_ = description;
}

}  // namespace corvane::ui
