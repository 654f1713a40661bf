// The ".mem" memory file: a little-endian dump of the model written with
// cereal's binary archive, no header, no version.
//
// Layout: name (u64 count + UTF-16LE units), eight i32 statistics
// (neuronCount, linkCount, orderSum, activationSum, maxOrder, avgConnection,
// avgOrder, avgActivation), excludedIds (u64 count + i32s), vocabulary (u64
// count + strings), wordNeuronIds (u64 count + i32s), neuron records (u64
// count, then per neuron u64 8 + eight i32: id, activation, order, prefix,
// suffix, searchParent, lastWord, flag), link lists (u64 count, then per
// neuron u64 count + i32s).
//
// Both operations run on the user-interface thread and must not overlap a
// training run. Failures throw MemoryFileError; the Memory is then unchanged
// and an existing file at the target path is left as it was.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane {

class MemoryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the model to `path` (replacing the file only once the new content
// is complete on disk). Returns 1, or -1 without touching any file when the
// table holds fewer than 2 neurons.
int saveMemory(const std::string& path);

// Replaces the model with the file's content after checking all of it.
// Returns 1. The statistics fields take the stored values; callers refresh
// them afterwards.
int loadMemory(const std::string& path);

}  // namespace corvane
