/*
 * Maps system roles to colours and judges colours by two measures: a weighted sum of the raw
 * channels decides dark or light and whether text stands out, while contrast ratios linearise the
 * channels first. No state is kept between calls.
 */
#include "ui/widgets/platform_colours.h"

#include <algorithm>
#include <cmath>

namespace corvane::ui {

namespace {

double luminance(const wxColour& colour) {
  return (0.2126 * colour.Red() + 0.7152 * colour.Green() + 0.0722 * colour.Blue()) / 255.0;
}

// Relative luminance: the channels linearised from sRGB first.
double relativeLuminance(const wxColour& colour) {
  const auto linear = [](unsigned char channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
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
  // On grey 128 (0.50), text of grey 200 (0.78) differs by only 0.28 and gives way to grey 20,
  // which is 0.42 away.
  if (std::abs(luminance(text) - luminance(background)) >= kMinimumDifference) return text;
  return isDark(background) ? wxColour(240, 240, 240) : wxColour(20, 20, 20);
}

bool isDark(const wxColour& background) { return luminance(background) < 0.5; }

double contrastRatio(const wxColour& first, const wxColour& second) {
  const double one = relativeLuminance(first);
  const double other = relativeLuminance(second);
  // Larger over smaller makes the order of arguments irrelevant; the 0.05 keeps black from
  // dividing by zero.
  return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

}  // namespace corvane::ui
