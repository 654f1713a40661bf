// The fixed texts and colour choices behind the Style and Help menus.
#pragma once

#include <wx/colourdata.h>
#include <wx/string.h>

namespace corvane::ui {

// A full colour dialog whose sixteen custom colours are the greys 0, 16, ...
// 240; nothing carries over from an earlier choice.
wxColourData greyScaleColourData();

// Why the colour not chosen changed: `changed` ("text" or "background") is
// now `tone` ("light" or "dark").
wxString unreadableColoursText(const wxString& changed, const wxString& tone);
wxString helpText(const wxString& documentation);
wxString aboutText();

class WindowShell;

// Help: the documentation in the desktop's viewer, or where to find it.
void showHelp(WindowShell& shell);
void showAbout(WindowShell& shell);

}  // namespace corvane::ui
