/*
 * Converts text between UTF-16 and wxString, whose wide characters hold UTF-16 units or whole code
 * points depending on the platform, and words errors for the user.
 */
#include "ui/widgets/wx_text.h"

#include <new>

#include "engine/text_encoding.h"

namespace corvane::ui {

wxString toWx(std::u16string_view text) {
  if constexpr (sizeof(wchar_t) == 2) {
    return wxString(reinterpret_cast<const wchar_t*>(text.data()), text.size());
  } else {
    std::wstring wide;
    // A code point takes one or two units, so the unit count is always room enough.
    wide.reserve(text.size());
    forEachCodePoint(text, [&](char32_t point) { wide.push_back(static_cast<wchar_t>(point)); });
    return wxString(wide);
  }
}

std::u16string toU16(const wxString& text) {
  const std::wstring wide = text.ToStdWstring();
  if constexpr (sizeof(wchar_t) == 2) {
    return std::u16string(wide.begin(), wide.end());
  } else {
    std::u16string utf16;
    // Only a first estimate: a character beyond U+FFFF adds two units.
    utf16.reserve(wide.size());
    for (wchar_t c : wide) emitUtf16(static_cast<char32_t>(c), [&](char16_t unit) { utf16.push_back(unit); });
    return utf16;
  }
}

wxString errorReason(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "the computer ran out of memory";
  return wxString::FromUTF8(error.what());
}

}  // namespace corvane::ui
