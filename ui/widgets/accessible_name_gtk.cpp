// Accessible names on GTK: set on the toolkit's ATK objects.
#include <dlfcn.h>

#include <wx/slider.h>
#include <wx/window.h>

#include "ui/widgets/accessible_name.h"

namespace corvane::ui {

namespace {

// The toolkit calls are looked up in the loaded GTK and ATK libraries
// rather than compiled against their headers, which the wxWidgets
// development package does not bring along. Without them (no accessibility
// support in the toolkit) only the window name is set.
using AccessibleOf = void* (*)(void* widget);
using SetAtkText = void (*)(void* accessible, const char* text);

template <typename Function>
Function toolkitFunction(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, symbol));
}

// Gives the toolkit's accessible objects of `window` the text through
// `set`: that of its outer widget and that of the widget inside it which
// takes the focus: the drawing area of a window drawn by wxWidgets in a
// scrolled area (the rich text control), the scale of a slider with labels.
void setAtkText(wxWindow* window, SetAtkText set, const wxString& text) {
  static const auto accessibleOf = toolkitFunction<AccessibleOf>("gtk_widget_get_accessible");
  if (accessibleOf == nullptr || set == nullptr || window->GetHandle() == nullptr) return;
  auto* slider = dynamic_cast<wxSlider*>(window);
  for (void* widget : {static_cast<void*>(window->GetHandle()), static_cast<void*>(window->GetConnectWidget()),
                       static_cast<void*>(slider != nullptr ? slider->m_scale : nullptr)})
    if (void* accessible = widget != nullptr ? accessibleOf(widget) : nullptr) set(accessible, text.utf8_str());
}

}  // namespace

void setAccessibleName(wxWindow* window, const wxString& name) {
  window->SetName(name);
  static const auto setName = toolkitFunction<SetAtkText>("atk_object_set_name");
  setAtkText(window, setName, name);
}

void setAccessibleDescription(wxWindow* window, const wxString& description) {
  static const auto setDescription = toolkitFunction<SetAtkText>("atk_object_set_description");
  setAtkText(window, setDescription, description);
}

}  // namespace corvane::ui
