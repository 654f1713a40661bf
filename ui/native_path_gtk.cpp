// File names on GTK: the toolkit's file-name encoding.
#include "ui/wx_text.h"

namespace corvane::ui {

std::string nativePath(const wxString& path) {
  const wxCharBuffer native = path.fn_str();
  if (native.data() != nullptr && (native.length() > 0 || path.empty())) return std::string(native.data(), native.length());
  return path.utf8_string();
}

}  // namespace corvane::ui
