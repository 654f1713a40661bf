/*
 * Converts text between UTF-16 strings and wxString, and paths to the bytes file functions take.
 * Where wchar_t has 16 bits, units are copied as they are; where it has 32, surrogate pairs are
 * joined on the way in and split on the way out, and a surrogate without its partner becomes the
 * replacement character.
 */
#include "ui/wx_text.h"

namespace corvane::ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

wxString toWx(std::u16string_view text) {
  if constexpr (sizeof(wchar_t) == 2) {
    return wxString(reinterpret_cast<const wchar_t*>(text.data()), text.size());
  } else {
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t unit = text[i];
      if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
        ++i;
      } else {
        wide.push_back(static_cast<wchar_t>(isHighSurrogate(unit) || isLowSurrogate(unit) ? kReplacement : unit));
      }
    }
    return wxString(wide);
  }
}

std::u16string toU16(const wxString& text) {
  const std::wstring wide = text.ToStdWstring();
  if constexpr (sizeof(wchar_t) == 2) {
    return std::u16string(wide.begin(), wide.end());
  } else {
    std::u16string utf16;
    utf16.reserve(wide.size());
    for (wchar_t c : wide) {
      auto point = static_cast<char32_t>(c);
      // Checked before the split below, which can express nothing above 0x10FFFF.
      if (point > 0x10FFFF || isHighSurrogate(point) || isLowSurrogate(point)) point = kReplacement;
      if (point < 0x10000) {
        utf16.push_back(static_cast<char16_t>(point));
      } else {
        // 0x1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give DE00.
        point -= 0x10000;
        utf16.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
      }
    }
    return utf16;
  }
}

std::string nativePath(const wxString& path) {
  const wxCharBuffer native = path.fn_str();
  // An empty result for a path that is not empty means the conversion failed, and UTF-8 is used
  // instead.
  if (native.data() != nullptr && (native.length() > 0 || path.empty())) return std::string(native.data(), native.length());
  return path.utf8_string();
}

}  // namespace corvane::ui
