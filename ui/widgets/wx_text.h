// Conversions between the engine's UTF-16 strings, wxString and the narrow
// file names the engine and persistence functions take. Every place in the
// desktop program that crosses that border uses these, so surrogate pairs
// and file-name encoding are handled once.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <wx/string.h>

namespace corvane::ui {

// A lone surrogate cannot be held by a wxString built on 32-bit wchar_t; it
// becomes U+FFFD.
wxString toWx(std::u16string_view text);
std::u16string toU16(const wxString& text);

// The bytes to open `path` with, as the toolkit itself would name the file:
// on GTK its file-name encoding when that can represent the path, UTF-8
// otherwise (GLib's default file-name encoding, also under a plain C
// locale); on Windows UTF-8, which the file functions widen
// (native_path_gtk.cpp, native_path_msw.cpp).
std::string nativePath(const wxString& path);

// The folder of the user's settings of this program: on Linux
// $XDG_CONFIG_HOME/corvane-nlp (~/.config/corvane-nlp), on Windows
// %APPDATA%\corvane-nlp.
wxString userSettingsFolder();

// Why an operation failed, in words for the user: running out of memory
// says so, any other error gives its own message.
wxString errorReason(const std::exception& error);

}  // namespace corvane::ui
