/*
 * Saves a model to a file or stream and loads one back, with failures turned into MemoryFileError.
 * A save runs from writeModel() through Writer's buffer into a stream buffer, and the target is
 * committed only after the last byte is written and the buffer finished. Both loads wrap their
 * source in a ReadAt callback and meet in loadModel(), which builds a separate model and replaces
 * the target's as its last step. The callbacks may be called from several threads, so each has to
 * deliver the bytes at a given offset whatever the others read.
 */
#include "persistence/memory_file.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <span>
#include <vector>

#include "engine/memory.h"
#include "engine/memory_builder.h"
#include "engine/statistics.h"
#include "persistence/file_io.h"
#include "persistence/memory_file_format.h"
#include "persistence/memory_file_loader.h"
#include "persistence/save_target.h"

namespace corvane {

namespace {


// Gathers the file in a buffer that grows to kBufferBytes and hands it to
// the stream buffer a buffer at a time. The stream buffer is called
// directly: an ostream would turn a failed write into a state flag.
class Writer {
 public:
  explicit Writer(std::streambuf& out) : out_(out), buffer_(new char[kFirstBufferBytes]) {}

  template <typename T>
  void value(const T& v) {
    // A value is never split: with 4 bytes left, a u64 flushes first and goes to the start of the
    // buffer. This needs a buffer at least as large as the largest value.
    if (capacity_ - used_ < sizeof v) flush();
    std::memcpy(buffer_.get() + used_, &v, sizeof v);
    used_ += sizeof v;
  }
  void count(std::size_t n) { value(static_cast<std::uint64_t>(n)); }
  void bytes(const void* data, std::size_t size) {
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
      if (used_ == capacity_) flush();
      // Unlike value(), raw bytes may be split: this piece fills what room is left and the rest
      // follows after a flush.
      const std::size_t piece = std::min(size, capacity_ - used_);
      std::memcpy(buffer_.get() + used_, from, piece);
      used_ += piece;
      from += piece;
      size -= piece;
    }
  }
  template <typename T>
  void list(std::span<const T> values) {
    count(values.size());
    bytes(values.data(), values.size_bytes());
  }
  void string(const std::u16string& s) { list(std::span<const char16_t>(s)); }

  void flush() {
    const auto wanted = static_cast<std::streamsize>(used_);
    const std::streamsize written = used_ == 0 ? 0 : out_.sputn(buffer_.get(), wanted);
    // Emptied before the check, so the bytes of a failed flush are dropped and not offered again.
    used_ = 0;
    if (written != wanted)
      throw MemoryFileError("the output took " + std::to_string(static_cast<std::uint64_t>(written)) + " of " +
                            std::to_string(static_cast<std::uint64_t>(wanted)) + " bytes");
    // The buffer is empty here, so growing copies nothing. The capacity doubles only after the
    // allocation has succeeded and so never exceeds the real buffer. Small models stay with a
    // small buffer.
    if (capacity_ < kBufferBytes) {
      buffer_.reset(new char[capacity_ * 2]);
      capacity_ *= 2;
    }
  }

 private:
  std::streambuf& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = kFirstBufferBytes;
  std::size_t used_ = 0;
};

void writeModel(Writer& out, const Memory& m) {
  out.string(m.name());
  // The statistics are computed at this moment, and the braces below list them in file order.
  const Statistics s = m.statistics();
  for (std::int32_t statistic : {s.neuronCount, s.linkCount, s.orderSum, s.activationSum, s.maxOrder,
                                 s.avgConnection, s.avgOrder, s.avgActivation})
    out.value(statistic);
  out.list(std::span<const std::int32_t>(*m.excludedIds));
  out.count(m.vocabulary.size());
  for (const std::u16string& token : m.vocabulary) out.string(token);
  out.list(std::span<const NeuronId>(*m.wordNeuronIds));
  out.count(m.neurons.size());
  for (const Neuron& neuron : m.neurons) out.value(fileRecordOf(neuron));
  // The link section carries its own count, equal to the neuron count because each neuron has a
  // list, even an empty one.
  out.count(m.neurons.size());
  for (std::size_t j = 0; j < m.neurons.size(); ++j) out.list(m.linksOf(static_cast<NeuronId>(j)));
  // Writer has no destructor that flushes, so without this the tail of the file would be lost.
  out.flush();
}

std::string refusalFor(const std::string& path, const std::string& reason) {
  return "'" + path + "' is not a valid memory file: " + reason;
}

// Runs a file operation with every failure turned into one MemoryFileError.
template <typename Operation>
int reportingFailures(const std::string& path, const char* verb, Operation&& operation) {
  // A MemoryFileError from inside passes through unchanged, so loadMemory() can wrap loadModel(),
  // which uses this function too, without wording a message twice.
  try {
    return operation();
  } catch (const FileError& e) {
    throw MemoryFileError(e.what());
  } catch (const std::bad_alloc&) {
    throw MemoryFileError(std::string("not enough memory to ") + verb + " '" + path + "'");
  } catch (const std::length_error&) {
    // A container asked for more than its largest size throws length_error rather than bad_alloc;
    // both are reported as lack of memory.
    throw MemoryFileError(std::string("not enough memory to ") + verb + " '" + path + "'");
  }
}

// Reads, checks and builds the model aside, then makes it the current one.
int loadModel(Memory& target, const ReadAt& readAt, std::uint64_t size, const std::string& name, const LoadProgress& progress) {
  return reportingFailures(name, "load", [&] {
    MemoryBuilder builder;
    // Faults in the content get the source's name put in front here. A FileError from reading
    // already names it and goes on to reportingFailures().
    try {
      loadInto(builder, readAt, size, progress);
    } catch (const NotAMemoryFile& e) {
      throw MemoryFileError("'" + name + "' is not a memory file: " + e.what());
    } catch (const MemoryFileError& e) {
      throw MemoryFileError(refusalFor(name, e.what()));
    }
    Memory staged = builder.finish();
    // The first touch of the target: whatever throws before this line leaves the old model in
    // place.
    target.replaceWith(staged);
    return 1;
  });
}

}  // namespace

void writeMemoryTo(const Memory& m, std::ostream& stream) {
  Writer out(*stream.rdbuf());
  writeModel(out, m);
}

int saveMemory(const Memory& m, const std::string& path) { return saveMemory(m, path, {}); }

int saveMemory(const Memory& m, const std::string& path, const std::vector<std::string>& inputs) {
  // Tested before a SaveTarget exists, so an untrained model affects no file.
  if (!m.trained()) return -1;
  return reportingFailures(path, "save", [&] {
    SaveTarget target(path, inputs);
    DescriptorWriteBuffer buffer(target.fd(), path);
    std::ostream stream(&buffer);
    writeMemoryTo(m, stream);
    // finish() must come before commit(): if writing or finishing throws, the commit is skipped.
    buffer.finish();
    target.commit();
    return 1;
  });
}

void checkSaveTarget(const std::string& path, const std::vector<std::string>& inputs) {
  reportingFailures(path, "save", [&] {
    SaveTarget::check(path, inputs);
    return 1;
  });
}

// The threads reading the stream take turns, each seeking to where it reads.
int loadMemoryFrom(Memory& target, std::istream& stream, std::uint64_t size, const std::string& name) {
  std::streambuf& source = *stream.rdbuf();
  // Offsets count from where the stream stands: with the stream at 100, a read at offset 24 seeks
  // to 124.
  const std::streampos start = source.pubseekoff(0, std::ios::cur, std::ios::in);
  std::mutex turns;
  const ReadAt readAt = [&](char* data, std::size_t bytes, std::uint64_t offset) {
    // The stream buffer has a single position, so the seek and the read must happen under one
    // lock.
    const std::lock_guard<std::mutex> turn(turns);
    const std::streampos at = start + static_cast<std::streamoff>(offset);
    // A stream that could not tell its position gave -1 above; that is reported here, at the first
    // read.
    if (start == std::streampos(-1) || source.pubseekpos(at, std::ios::in) != at)
      throw FileError("cannot read '" + name + "': the stream cannot seek");
    return static_cast<std::size_t>(source.sgetn(data, static_cast<std::streamsize>(bytes)));
  };
  return loadModel(target, readAt, size, name, {});
}

int loadMemory(Memory& target, const std::string& path, const LoadProgress& progress) {
  return reportingFailures(path, "load", [&] {
    // Owns the descriptor the callback below uses, so it has to live until loadModel() returns.
    OpenedInput input = openInput(path, InputKinds::RegularFile);
    const int fd = input.fd.get();
    adviseSequentialReading(fd);
    // No lock is needed here, as each read names its own offset.
    const ReadAt readAt = [&](char* data, std::size_t bytes, std::uint64_t offset) {
      return readSomeAt(fd, data, bytes, offset, path);
    };
    return loadModel(target, readAt, static_cast<std::uint64_t>(input.info.size), path, progress);
  });
}

}  // namespace corvane
