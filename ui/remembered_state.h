// What the window keeps between sessions: the settings of the settings
// dialog and the window's place and size, in a wxFileConfig file at the XDG
// configuration path ($XDG_CONFIG_HOME/corvane-nlp/corvane-nlp.conf, or
// ~/.config/... without it).
//
// A missing, unreadable or damaged file, and any value outside its range,
// give the defaults without a message: the program must always start.
#pragma once

#include <optional>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "engine/memory.h"

namespace corvane::ui {

struct RememberedState {
  Settings settings;          // the model name is the memory's, not kept
  std::optional<wxRect> frame;  // the window's place and size, when known
};

wxString rememberedStatePath();
RememberedState readRememberedState(const wxString& path);
// Returns false when the file could not be written; nothing is shown.
bool writeRememberedState(const wxString& path, const RememberedState& state);

}  // namespace corvane::ui
