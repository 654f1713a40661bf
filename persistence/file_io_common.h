// Pieces the platforms' file_io implementations share.
#pragma once

#include <string>

#include "persistence/file_io.h"

namespace corvane {

// Throws FileError naming `path` unless a file of `kind` is among `kinds`.
void refuseInputKind(FileKind kind, InputKinds kinds, const std::string& path);

}  // namespace corvane
