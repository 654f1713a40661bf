// Names a widget for screen readers. A text field, picture or gauge without
// a label of its own reaches the accessibility tree unnamed; this sets the
// name on the toolkit's accessible object (ATK on GTK, which has no
// wxAccessible; MSAA through wxAccessible on Windows) as well as the
// window's own name. accessible_name_gtk.cpp and accessible_name_msw.cpp
// implement it; the build picks one.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace corvane::ui {

void setAccessibleName(wxWindow* window, const wxString& name);
// The description a screen reader reads after the name; for a control the
// toolkit does not expose the text of, that text.
void setAccessibleDescription(wxWindow* window, const wxString& description);

}  // namespace corvane::ui
