// Loading a memory file: its sections read (memory_file_reader.h) and its
// parts checked (memory_file_checks.h) on as many threads as pay, into a
// Memory built aside from the current one.
#pragma once

#include <cstdint>

#include "engine/memory_builder.h"
#include "persistence/memory_file.h"
#include "persistence/memory_file_reader.h"

namespace corvane {

// Fills `builder`, which must be new, with the `fileSize` bytes of the
// input, checked, and derives the rest of the model; it is then ready to be
// finished. Throws NotAMemoryFile for a file of another kind, MemoryFileError
// with the refusal for a damaged one (the one that comes first when it holds
// several faults), and whatever reading or allocating throws.
void loadInto(MemoryBuilder& builder, const ReadAt& readAt, std::uint64_t fileSize, const LoadProgress& progress);

}  // namespace corvane
