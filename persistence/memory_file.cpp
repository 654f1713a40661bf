#include "persistence/memory_file.h"

namespace corvane {
int saveMemory(const std::string&) { throw MemoryFileError("not implemented yet"); }
int loadMemory(const std::string&) { throw MemoryFileError("not implemented yet"); }
}  // namespace corvane
