// The files the soak walk picks from: corpora and memory files that load,
// and ones that must be refused (empty, binary, missing, damaged,
// truncated, a folder), targets it may write and ones it cannot (a folder,
// a path under a missing folder or under a regular file). All lie in a
// folder of the run's own; the fixtures among them must never change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::soak {

// What the walk expects of a file it hands the window.
enum class Expect { Works, Refused };

struct FileChoice {
  std::string label;  // "good corpus", "truncated memory", ...
  std::filesystem::path path;
  Expect expect;
};

// What identifies a file's state cheaply: a replace, a write or a touch
// changes it.
struct FileSignature {
  bool exists = false;
  std::uint64_t inode = 0, size = 0;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileSignature&) const = default;
};
FileSignature signatureOf(const std::filesystem::path& path);
// Every file and folder below `folders`; folders by their being there only.
std::map<std::filesystem::path, FileSignature> snapshotOf(const std::vector<std::filesystem::path>& folders);
// FNV-1a over the file's bytes; 0 for a missing file.
std::uint64_t contentHash(const std::filesystem::path& path);

class Fixtures {
 public:
  // Makes the folder and every file in it. `sample` is the corpus the good
  // files are made from; `seed` varies the generated ones.
  Fixtures(const std::filesystem::path& sample, std::uint64_t seed);
  ~Fixtures();
  Fixtures(const Fixtures&) = delete;
  Fixtures& operator=(const Fixtures&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // The remembered settings the window keeps between its sessions.
  std::filesystem::path statePath() const { return folder_ / "state" / "corvane-nlp.conf"; }

  const std::vector<FileChoice>& corpora() const { return corpora_; }
  // Fixtures only; memories the walk saved are added by the walk.
  const std::vector<FileChoice>& memories() const { return memories_; }
  // Targets a save may write, and ones it must be refused; each names a
  // file in the walk's own folders or one that cannot be made.
  const std::vector<FileChoice>& memoryTargets() const { return memoryTargets_; }
  const std::vector<FileChoice>& exportTargets() const { return exportTargets_; }

  // The folders the walk's files lie in: in them only a successful save or
  // export may change or make a file (the remembered settings lie apart).
  std::vector<std::filesystem::path> watchedFolders() const {
    return {folder_ / "corpora", folder_ / "memories", folder_ / "saved", folder_ / "exports", folder_ / "unwritable"};
  }

  // Every fixture file, and the sample, with its content hash as made.
  const std::map<std::filesystem::path, std::uint64_t>& fixtureHashes() const { return hashes_; }

  // How the expectation for `path` reads when the walk hands it over by a
  // route that is not a chooser (a drop, a recent file).
  Expect expectationOf(const std::filesystem::path& path) const;

 private:
  std::filesystem::path folder_;
  std::vector<FileChoice> corpora_, memories_, memoryTargets_, exportTargets_;
  std::map<std::filesystem::path, std::uint64_t> hashes_;
};

}  // namespace corvane::soak
