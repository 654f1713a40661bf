// The file an exported line is appended to: opened (created when missing)
// as a regular file, appended to, and cut back to its old length when a
// write fails. export_file_posix.cpp and export_file_windows.cpp implement
// it; the build picks one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "persistence/text_export.h"

namespace corvane {

class ExportFile {
 public:
  // Throws ExportError.
  explicit ExportFile(const std::string& path);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Whether the file is empty or its last byte ends a line.
  bool endsWithLineEnd() const;
  void append(std::string_view bytes);
  // Flushes to disk and closes.
  void commit();

 private:
  struct Handle;
  [[noreturn]] void undoAndThrow(const char* what);
  std::string path_;
  std::unique_ptr<Handle> file_;
  std::uint64_t originalSize_ = 0;
};

}  // namespace corvane
