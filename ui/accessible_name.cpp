#include "ui/accessible_name.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace corvane::ui {

#ifdef __WXGTK__
namespace {

// The two toolkit calls are looked up in the loaded GTK and ATK libraries
// rather than compiled against their headers, which the wxWidgets
// development package does not bring along. Without them (no accessibility
// support in the toolkit) only the window name is set.
using AccessibleOf = void* (*)(void* widget);
using SetAtkName = void (*)(void* accessible, const char* name);

template <typename Function>
Function toolkitFunction(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, symbol));
}

}  // namespace
#endif

void setAccessibleName(wxWindow* window, const wxString& name) {
  window->SetName(name);
#ifdef __WXGTK__
  static const auto accessibleOf = toolkitFunction<AccessibleOf>("gtk_widget_get_accessible");
  static const auto setAtkName = toolkitFunction<SetAtkName>("atk_object_set_name");
  if (accessibleOf == nullptr || setAtkName == nullptr || window->GetHandle() == nullptr) return;
  if (void* accessible = accessibleOf(window->GetHandle())) setAtkName(accessible, name.utf8_str());
#endif
}

}  // namespace corvane::ui
