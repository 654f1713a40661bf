#include "ui/platform_colours.h"

#include <cmath>

namespace corvane::ui {

namespace {

double luminance(const wxColour& colour) {
  return (0.2126 * colour.Red() + 0.7152 * colour.Green() + 0.0722 * colour.Blue()) / 255.0;
}

}  // namespace

wxColour roleColour(wxSystemColour role) {
#ifndef __WXMSW__
  // Windows' desktop colour serves as text colour, its menu colour as the
  // light face of panels.
  if (role == wxSYS_COLOUR_BACKGROUND) role = wxSYS_COLOUR_WINDOWTEXT;
  else if (role == wxSYS_COLOUR_MENU) role = wxSYS_COLOUR_BTNFACE;
#endif
  return wxSystemSettings::GetColour(role);
}

wxColour readableOn(const wxColour& background, const wxColour& text) {
  constexpr double kMinimumDifference = 0.4;
  if (std::abs(luminance(text) - luminance(background)) >= kMinimumDifference) return text;
  return isDark(background) ? wxColour(240, 240, 240) : wxColour(20, 20, 20);
}

bool isDark(const wxColour& background) { return luminance(background) < 0.5; }

}  // namespace corvane::ui
