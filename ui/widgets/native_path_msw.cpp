// File names on Windows: the engine's file functions take UTF-8 and open
// files through the wide API, so every name Windows allows arrives whole.
#include "ui/widgets/wx_text.h"

#include <wx/stdpaths.h>

namespace corvane::ui {

std::string nativePath(const wxString& path) { return path.utf8_string(); }

wxString userSettingsFolder() { return wxStandardPaths::Get().GetUserConfigDir() + "\\corvane-nlp"; }

}  // namespace corvane::ui
