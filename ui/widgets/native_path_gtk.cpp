// File names on GTK: the toolkit's file-name encoding.
#include "ui/widgets/wx_text.h"

#include <cstdlib>
#include <filesystem>

namespace corvane::ui {

// An empty result for a non-empty path means the name could not be converted to the file-name
// encoding; its UTF-8 bytes are used instead.
std::string nativePath(const wxString& path) {
  const wxCharBuffer native = path.fn_str();
  if (native.data() != nullptr && (native.length() > 0 || path.empty())) return std::string(native.data(), native.length());
  return path.utf8_string();
}

wxString userSettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored in favour of .config under HOME; without HOME
  // the temporary directory serves.
  std::filesystem::path base = xdg != nullptr && *xdg == '/' ? std::filesystem::path(xdg)
                               : home != nullptr             ? std::filesystem::path(home) / ".config"
                                                             : std::filesystem::temp_directory_path();
  return wxString::FromUTF8((base / "corvane-nlp").string());
}

}  // namespace corvane::ui
