// What the Linux implementations of file access share.
#pragma once

#include <sys/types.h>

#include "persistence/file_io.h"

namespace corvane {

FileKind fileKindOf(mode_t mode);

}  // namespace corvane
