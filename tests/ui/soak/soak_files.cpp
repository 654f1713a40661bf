/*
 * Builds the folder of corpora, memory files and write targets that a run works on, and gives the
 * means to notice later that a file changed. The constructor works in stages, each reading what
 * the one before wrote: the text corpora first, then memories trained from the good one, then
 * broken memories made from the good memory's bytes. Broken memories are tried with the real
 * loader on the spot, so a wrong expectation ends the run before its first step. The hashes are
 * taken last, when the files have their final bytes.
 */
#include "soak_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "engine/memory.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane::soak {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string rather than an error; the constructor tells a
// missing sample by that.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file, which lets damaged() try one version after another at the same path. A
// failed open is caught by the test after the write, since the stream stays in its failed state.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write the fixture " + path.string());
}

// The sample's lines in a seeded order, again and again, to about `bytes`:
// a corpus a few times the sample's size, with contexts it has not seen.
std::string largeText(const std::string& sample, std::size_t bytes, std::uint64_t seed) {
  std::vector<std::string> lines;
  // Empty lines are dropped, and a last line without a newline still counts. "a\n\nb" gives "a"
  // (start 0, end 1), nothing (start 2, end 2), then "b" (start 3, end set to 4); start becomes 5
  // and the loop ends.
  for (std::size_t start = 0; start < sample.size();) {
    std::size_t end = sample.find('\n', start);
    if (end == std::string::npos) end = sample.size();
    if (end > start) lines.push_back(sample.substr(start, end - start));
    start = end + 1;
  }
  std::mt19937_64 random(seed);
  std::string text;
  // The text overshoots `bytes` by one line and its newline at most, so this one reservation is
  // enough.
  text.reserve(bytes + sample.size());
  while (text.size() < bytes) {
    // Each round shuffles the order the last one left, so the rounds differ though the generator
    // is seeded once.
    std::shuffle(lines.begin(), lines.end(), random);
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
      if (text.size() >= bytes) break;
    }
  }
  return text;
}

// The same size and seed give the same bytes anywhere, as the standard fixes this generator's
// sequence.
std::string binaryBytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Little-endian: "A" becomes FF FE 41 00. The zero high byte is right for ASCII only; a UTF-8
// sequence in the input would come out as several wrong characters.
std::string utf16WithMark(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Trains `corpus` into a new memory at the default settings and saves it.
void saveTrained(const Corpus& corpus, const std::u16string& name, const fs::path& path) {
  Memory memory;
  memory.replaceCorpus(corpus);
  runTraining(memory, trainingOptionsOf(defaultSettings));
  // The name is among the figures a memory file keeps, so it has to be set before the save.
  memory.rename(name);
  saveMemory(memory, path.string());
}

// Only MemoryFileError counts as a refusal. Any other exception passes through and ends the
// construction of the fixtures, so a loader that fails in another way is not mistaken for one that
// refuses.
bool loads(const fs::path& path) {
  try {
    Memory memory;
    loadMemory(memory, path.string());
    return true;
  } catch (const MemoryFileError&) {
    return false;
  }
}

// The good file with bytes overwritten where the loader must notice: the
// first of several places whose damage it refuses.
std::string damaged(const std::string& good, const fs::path& scratch) {
  for (double at : {0.6, 0.75, 0.9, 0.45}) {
    // Starts from the good bytes each time, so damage does not add up over the attempts. For 1000
    // bytes the first attempt overwrites 600 to 611; the length stays the same, unlike in the
    // truncated file.
    std::string bytes = good;
    const auto offset = static_cast<std::size_t>(static_cast<double>(bytes.size()) * at);
    for (std::size_t k = 0; k < 12 && offset + k < bytes.size(); ++k) bytes[offset + k] = '\xFF';
    write(scratch, bytes);
    if (!loads(scratch)) return bytes;
  }
  // Without this a file that loads would be listed as one to refuse, and the walk would blame the
  // window for it.
  throw std::runtime_error("no damage the loader refuses was found");
}

}  // namespace

// Any failure of stat, not just a missing file, gives the default signature: exists false and
// zeros.
FileSignature signatureOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {.exists = true,
          .inode = status.st_ino,
          .size = static_cast<std::uint64_t>(status.st_size),
          .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// An empty file hashes to the starting value below, not to 0, so it stays distinct from a missing
// one.
std::uint64_t contentHash(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<char> buffer(1 << 20);
  // The last read comes up short and ends the loop, but gcount() still tells how many bytes it
  // got, and those are hashed too.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    for (std::streamsize k = 0; k < in.gcount(); ++k) {
      // Without the cast a byte above 0x7F could be sign-extended and flip the upper bits of the
      // hash as well.
      hash ^= static_cast<unsigned char>(buffer[static_cast<std::size_t>(k)]);
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

Fixtures::Fixtures(const fs::path& sample, std::uint64_t seed)
    : folder_(fs::temp_directory_path() / ("corvane-soak-" + std::to_string(::getpid()))) {
  // A killed run may have left a folder under the same process id.
  fs::remove_all(folder_);
  // The folders named like files are deliberate: they are paths that exist but cannot be read or
  // written as files. Nothing here depends on permission bits, which would not stop a run as root.
  for (const char* sub : {"corpora", "memories", "saved", "exports", "state", "unwritable", "unwritable/folder.mem",
                          "unwritable/folder.txt", "unwritable/folder", "corpora/folder.txt"})
    fs::create_directories(folder_ / sub);
  const fs::path corpora = folder_ / "corpora", memories = folder_ / "memories";
  const std::string text = bytesOf(sample);
  if (text.empty()) throw std::runtime_error("the sample corpus " + sample.string() + " is missing");

  write(corpora / "genesis.txt", text);
  write(corpora / "genesis-utf16.txt", utf16WithMark(text));
  // About five times the sample: indexing it for Max. Copied Run takes
  // seconds under AddressSanitizer, as a corpus of tens of megabytes does
  // in a plain build.
  write(corpora / "large.txt", largeText(text, 1 << 20, seed));
  write(corpora / "empty.txt", "");
  write(corpora / "blank.txt", " \n\t\n\n");
  write(corpora / "binary.txt", binaryBytes(64 << 10, seed));
  // missing.txt is listed but never written; folder.txt is one of the folders made above.
  corpora_ = {{"good corpus", corpora / "genesis.txt", Expect::Works},
              {"UTF-16 corpus", corpora / "genesis-utf16.txt", Expect::Works},
              {"large corpus", corpora / "large.txt", Expect::Works},
              {"empty corpus", corpora / "empty.txt", Expect::Refused},
              {"blank corpus", corpora / "blank.txt", Expect::Refused},
              {"binary corpus", corpora / "binary.txt", Expect::Refused},
              {"missing corpus", corpora / "missing.txt", Expect::Refused},
              {"folder as corpus", corpora / "folder.txt", Expect::Refused}};

  const Corpus whole = readCorpusFile((corpora / "genesis.txt").string(), false).corpus;
  saveTrained(whole, u"genesis", memories / "genesis.mem");
  saveTrained(whole.prefix(12000), u"small", memories / "small.mem");
  // Read once from the saved file; the damaged and the truncated memory both derive from these
  // bytes.
  const std::string good = bytesOf(memories / "genesis.mem");
  write(memories / "damaged.mem", damaged(good, memories / "damaged.mem"));
  write(memories / "truncated.mem", good.substr(0, good.size() / 2));
  write(memories / "empty.mem", "");
  write(memories / "text.mem", text);
  // The damaged file needs no test here, as damaged() returns only bytes that the loader refused.
  for (const char* refused : {"truncated.mem", "empty.mem", "text.mem"})
    if (loads(memories / refused)) throw std::runtime_error(std::string("the loader takes ") + refused);
  memories_ = {{"good memory", memories / "genesis.mem", Expect::Works},
               {"small memory", memories / "small.mem", Expect::Works},
               {"damaged memory", memories / "damaged.mem", Expect::Refused},
               {"truncated memory", memories / "truncated.mem", Expect::Refused},
               {"empty memory", memories / "empty.mem", Expect::Refused},
               {"text as memory", memories / "text.mem", Expect::Refused},
               {"missing memory", memories / "missing.mem", Expect::Refused}};

  // A regular file where a folder is expected.
  write(folder_ / "unwritable" / "a-file", "not a folder\n");
  const fs::path saved = folder_ / "saved", exports = folder_ / "exports", unwritable = folder_ / "unwritable";
  // Both "folder" and "folder.mem" exist as folders, so that target is refused whether the name is
  // used as it stands or with .mem added. Nothing makes the "missing" folder.
  memoryTargets_ = {{"new memory file", saved / "first.mem", Expect::Works},
                    {"second memory file", saved / "second.mem", Expect::Works},
                    {"name without extension", saved / "third", Expect::Works},
                    {"non-ASCII name", saved / "Ünïcödé memory.mem", Expect::Works},
                    {"folder as target", unwritable / "folder.mem", Expect::Refused},
                    {"folder without extension", unwritable / "folder", Expect::Refused},
                    {"target in a missing folder", unwritable / "missing" / "m.mem", Expect::Refused},
                    {"target under a regular file", unwritable / "a-file" / "m.mem", Expect::Refused}};
  exportTargets_ = {{"export file", exports / "out.txt", Expect::Works},
                    {"non-ASCII export file", exports / "Ünïcödé.txt", Expect::Works},
                    {"folder as export", unwritable / "folder.txt", Expect::Refused},
                    {"export in a missing folder", unwritable / "missing" / "out.txt", Expect::Refused},
                    {"export under a regular file", unwritable / "a-file" / "out.txt", Expect::Refused}};

  // The test for a regular file leaves out the missing entries and the folders. Targets are not
  // hashed, since saves and exports may change them.
  for (const auto* list : {&corpora_, &memories_})
    for (const FileChoice& choice : *list)
      if (fs::is_regular_file(choice.path)) hashes_[choice.path] = contentHash(choice.path);
  // This file and the sample are in neither list, so they are added by hand.
  hashes_[unwritable / "a-file"] = contentHash(unwritable / "a-file");
  hashes_[sample] = contentHash(sample);
}

// The overload with an error code keeps a failed removal from throwing out of the destructor,
// which would end the program.
Fixtures::~Fixtures() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::map<fs::path, FileSignature> snapshotOf(const std::vector<fs::path>& folders) {
  std::map<fs::path, FileSignature> files;
  for (const fs::path& folder : folders) {
    std::error_code error;
    // A folder that cannot be opened adds nothing, and an error on the way ends the walk of that
    // folder only; neither throws.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      FileSignature signature = signatureOf(entry->path());
      // A folder counts by being there: what is made in it shows by itself.
      if (entry->is_directory()) signature.size = signature.modified = 0;
      files[entry->path()] = signature;
    }
  }
  return files;
}

// Compares paths as spelled, not the files they lead to, and refuses what it does not know.
// Memories the walk saved have to be looked up with Walk::choiceFor().
Expect Fixtures::expectationOf(const fs::path& path) const {
  for (const auto* list : {&corpora_, &memories_, &memoryTargets_, &exportTargets_})
    for (const FileChoice& choice : *list)
      if (choice.path == path) return choice.expect;
  return Expect::Refused;
}

}  // namespace corvane::soak
