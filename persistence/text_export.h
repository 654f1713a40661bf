// Exporting generated text: the text is appended to a text file as one new
// last line.
//
// The bytes already in the file are never rewritten: the text and its line
// end are appended, preceded by one line end when the file does not end with
// one. A failed write cuts the file back to its old length, so an export
// either adds the whole line or changes nothing.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// The line end of exported lines on this platform.
#ifdef _WIN32
inline constexpr std::string_view kExportLineEnd = "\r\n";
#else
inline constexpr std::string_view kExportLineEnd = "\n";
#endif

class ExportError : public std::runtime_error {
 public:
  // `opened` tells whether the file could be opened (or created) at all.
  ExportError(const std::string& message, bool opened) : std::runtime_error(message), opened_(opened) {}
  bool opened() const { return opened_; }

 private:
  bool opened_;
};

// Appends `utf8Text` and a line end to the regular file at `path`, creating
// it when it does not exist. Throws ExportError.
void appendExportLine(const std::string& path, std::string_view utf8Text);

}  // namespace corvane
