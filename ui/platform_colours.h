// The system colours the window is designed with, as this platform can give
// them. The design names Windows roles; GTK has no desktop colour and paints
// menus like windows, so a literal lookup there would put light grey text on
// white. Elsewhere than Windows, those two roles take the theme colour that
// plays their part in the design.
#pragma once

#include <wx/colour.h>
#include <wx/settings.h>

namespace corvane::ui {

wxColour roleColour(wxSystemColour role);

// `text` if it can be read on `background`, otherwise a near-white or
// near-black that can (the side panel is dark whatever the theme).
wxColour readableOn(const wxColour& background, const wxColour& text);

// Whether light text reads better than dark text on `background`.
bool isDark(const wxColour& background);

}  // namespace corvane::ui
