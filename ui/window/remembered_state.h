// What the window keeps between sessions: the settings of the settings
// dialog, the window's place and size, the output area's colours chosen
// with the Style menu, the recent corpus and memory files
// and the folder each file chooser was last used in, in a wxFileConfig file
// at the XDG
// configuration path ($XDG_CONFIG_HOME/corvane-nlp/corvane-nlp.conf, or
// ~/.config/... without it).
//
// A missing, unreadable or damaged file, and any value outside its range,
// give the defaults without a message: the program must always start.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "engine/memory.h"

namespace corvane::ui {

// How many recent files each list holds.
inline constexpr int kRecentFileCount = 5;

// The output area's colours chosen with the Style menu; none is the theme's.
struct OutputColours {
  std::optional<wxColour> text;
  std::optional<wxColour> background;
};

struct RememberedState {
  Settings settings;          // the model name is the memory's, not kept
  std::optional<wxRect> frame;  // the window's place and size, when known
  std::vector<wxString> recentCorpora;   // most recent first
  std::vector<wxString> recentMemories;  // most recent first
  std::map<std::string, wxString> folders;  // by FileRequest::name
  OutputColours colours;
  bool showOrigins = false;  // Style > Show Where Words Came From
  bool showNextWords = false;  // Style > Show Next Words
};

wxString rememberedStatePath();
RememberedState readRememberedState(const wxString& path);
// Returns false when the file could not be written; nothing is shown.
bool writeRememberedState(const wxString& path, const RememberedState& state);

}  // namespace corvane::ui
