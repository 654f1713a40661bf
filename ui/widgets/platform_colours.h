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

// The contrast of two colours as the web's accessibility guidelines
// measure it, from 1 (the same) to 21 (black on white); text wants 4.5.
double contrastRatio(const wxColour& first, const wxColour& second);

}  // namespace corvane::ui
