// The corpora the tests read: samples/genesis.txt, and copies of it in other
// encodings that are made from it on first use, so the repository holds one
// text only. The copies are written byte by byte here, not with the reader's
// own conversions, so a fault in those cannot hide in the fixture.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace corvane::testing {

inline std::string samplesDir() { return CORVANE_SAMPLES_DIR; }

// The book of Genesis (King James Version): 81,136 tokens of ASCII, LF line ends.
inline std::string genesisPath() { return samplesDir() + "/genesis.txt"; }

namespace detail {

inline std::string genesisBytes() {
  std::ifstream in(genesisPath(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + genesisPath());
  for (unsigned char byte : bytes)
    if (byte >= 0x80) throw std::runtime_error(genesisPath() + " is no longer ASCII; the derived copies assume it is");
  return bytes;
}

// A folder of this process for the derived copies, removed at exit (ctest
// runs tests as separate processes, in parallel).
inline const std::filesystem::path& derivedDir() {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corvane-corpora-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

template <class Make>
std::string derivedFile(const char* name, Make make) {
  const std::filesystem::path path = derivedDir() / name;
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << make(genesisBytes());
  return path.string();
}

inline void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

}  // namespace detail

// The whole book as UTF-16LE with a byte-order mark and CR LF line ends:
// must give exactly the tokens of genesis.txt.
inline std::string genesisUtf16CrLfPath() {
  return detail::derivedFile("genesis-utf16le-bom-crlf.txt", [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
      if (c == '\n') out.append("\r\0", 2);
      out.append({c, '\0'});
    }
    return out;
  });
}

// The first 300 verses with accented letters in a few frequent words, in
// Latin-1: not valid UTF-8, about 11,000 tokens.
inline std::string genesisLatin1Path() {
  return detail::derivedFile("genesis-latin1.txt", [](const std::string& ascii) {
    std::size_t end = 0;
    for (int line = 0; line < 300; ++line) end = ascii.find('\n', end) + 1;  // genesis has 1533 lines
    std::string out = ascii.substr(0, end);
    detail::replaceAll(out, "face", "fa\xE7" "e");
    detail::replaceAll(out, "waters", "w\xE4t\xE9rs");
    detail::replaceAll(out, "Eden", "\xC9" "d\xE8n");
    return out;
  });
}

}  // namespace corvane::testing
