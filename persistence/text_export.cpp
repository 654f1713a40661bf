/*
 * Joins separator, text and line end into one string, so that a single append carries the whole
 * line.
 */
#include "persistence/text_export.h"

#include "persistence/export_file.h"

namespace corvane {

void appendExportLine(const std::string& path, std::string_view utf8Text) {
  ExportFile file(path);
  std::string line;
  if (!file.endsWithLineEnd()) line += kExportLineEnd;
  line += utf8Text;
  line += kExportLineEnd;
  file.append(line);
  file.commit();
}

}  // namespace corvane
