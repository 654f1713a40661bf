// The ".mem" memory file: a little-endian dump of the model in the layout of
// cereal's binary archive (u64 counts, raw values), no header, no version.
// Saving gathers the bytes in one large buffer; loading reads the records
// and the link lists through a buffer each, beside each other, and parses
// them in place.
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
// training run. Failures of any kind (unreadable or damaged file, full
// disk, not enough memory) throw MemoryFileError; the Memory is then
// unchanged and an existing file at the target path is left as it was.
// How a save reaches its target: save_target.h; how a load reads and
// checks the file: memory_file_loader.h.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/memory.h"

namespace corvane {

class MemoryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `m` to `path` (replacing the file only once the new content is
// complete on disk). Returns 1, or -1 without touching any file when the
// table holds fewer than 2 neurons.
int saveMemory(const Memory& m, const std::string& path);

// The same, refusing a `path` that is the same file as one of `inputs`
// (the corpus files the model was trained on).
int saveMemory(const Memory& m, const std::string& path, const std::vector<std::string>& inputs);

// The checks saveMemory(path, inputs) makes before writing (the target is
// an input, a folder, ...), for refusing a target before a long training
// run rather than after it. Throws MemoryFileError.
void checkSaveTarget(const std::string& path, const std::vector<std::string>& inputs);

// How far a load has come, in percent (rising, at most 100), told on the
// thread that called loadMemory as the load moves on.
using LoadProgress = std::function<void(int percent)>;

// Replaces the model in `target` with the file's content after checking all
// of it; on failure `target` is unchanged. Only regular files are read.
// Returns 1. The stored statistics are not kept: the model's are computed
// from what it holds, and written so.
int loadMemory(Memory& target, const std::string& path, const LoadProgress& progress = {});

// What loadMemory does with the `size` bytes of `stream` from where it
// stands; the stream must be able to seek (a file or a string). `name`
// stands for the source in messages.
int loadMemoryFrom(Memory& target, std::istream& stream, std::uint64_t size, const std::string& name);

// Writes `m` in the file's layout, as saveMemory puts it in the file.
void writeMemoryTo(const Memory& m, std::ostream& stream);

}  // namespace corvane
