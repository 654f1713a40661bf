// What only Windows does to files: wide names, devices named in every
// folder, long paths, read-only files, files other programs hold open, and
// names Windows would silently change. Each refused target keeps its old
// content and leaves no temporary file.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/large_pages.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "persistence/text_export.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

// Converts through u8string, so the bytes are UTF-8 whatever the system's code page is;
// path.string() would go through that code page, which need not hold Cyrillic letters.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class WindowsFilesTest : public testing::EngineTest {
 protected:
  // The base set-up runs first, then a corpus is loaded and trained, so that each test has neurons
  // to save.
  void SetUp() override {
    EngineTest::SetUp();
    loadCorpusFile(memory, testing::genesisPath(), false);
    runTraining(memory, trainingOptionsOf(settings));
  }

  // Everything in the folder, so that a stray temporary file shows.
  std::vector<std::string> folderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(utf8(entry.path().filename()));
    // A directory iterator gives its entries in no promised order; sorting lets a test compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Makes a real attempt to save and returns the error's text, or "saved" when nothing was
  // refused. A test searches the result for the expected reason, so an unexpected success fails
  // the search too. Other kinds of exception pass through and fail the test.
  std::string saveRefusal(const std::string& path) {
    try {
      saveMemory(memory, path);
    } catch (const MemoryFileError& e) {
      return e.what();
    }
    return "saved";
  }

  testing::TestFolder dir_{"corvane-windows-files"};
};

TEST_F(WindowsFilesTest, UnicodeFoldersAndNamesLoadAndSave) {
  const fs::path folder = dir_.path() / u8"Zoë" / u8"Документы";
  fs::create_directories(folder);
  const fs::path corpus = folder / u8"текст.txt";
  fs::copy_file(testing::genesisPath(), corpus);
  // Counted before the corpus is loaded again, so the comparison at the end also requires that the
  // load leaves the neurons alone.
  const std::size_t neurons = memory.neurons.size();

  loadCorpusFile(memory, utf8(corpus), false);
  EXPECT_EQ(memory.corpus().size(), 81136u);
  const fs::path saved = folder / u8"память.mem";
  ASSERT_EQ(saveMemory(memory, utf8(saved), {utf8(corpus)}), 1);
  // Emptied first, so that the neurons counted below can only come from the file.
  memory.clear();
  ASSERT_EQ(loadMemory(memory, utf8(saved)), 1);
  EXPECT_EQ(memory.neurons.size(), neurons);
}

// Removes a tree through the \\?\ form, which the C++ library's own
// file functions do not use.
void removeLongTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Every listing of a subfolder holds these two entries; following them would recurse without
      // end or climb out of the tree. The continue still runs FindNextFileW, because it jumps to
      // the loop's condition.
      if (name == L"." || name == L"..") continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removeLongTree(folder + L"\\" + name);
      else
        DeleteFileW((folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &entry));
    // Closed before the folder is removed, since an open search can keep the folder in use.
    FindClose(search);
  }
  // RemoveDirectoryW takes only an empty folder, so it has to come after the content is gone.
  RemoveDirectoryW(folder.c_str());
}

TEST_F(WindowsFilesTest, PathsLongerThanTheClassicLimitWork) {
  fs::path folder = dir_.path();
  // Six names of 50 characters with their separators add 6 * 51 = 306 characters, past the classic
  // 260, while each single name stays within what the file system takes.
  for (int depth = 0; depth < 6; ++depth) folder /= std::string(50, static_cast<char>('a' + depth));
  // The prefix lifts the length limit but also turns off the resolving of relative paths, so the
  // path has to be absolute.
  const std::wstring longForm = L"\\\\?\\" + fs::absolute(folder).wstring();
  // CreateDirectoryW makes one level at a time, so each parent is created from the top down. The
  // search starts at 4 to skip the backslashes of the prefix; folders that exist already just make
  // the call fail, which is ignored.
  for (std::size_t slash = longForm.find(L'\\', 4); slash != std::wstring::npos; slash = longForm.find(L'\\', slash + 1))
    CreateDirectoryW(longForm.substr(0, slash).c_str(), nullptr);
  // The deepest folder has no backslash after it, so the loop did not reach it.
  CreateDirectoryW(longForm.c_str(), nullptr);
  // A destructor does the removal because a failing ASSERT returns from the test at once. It also
  // runs before the fixture's own members are destroyed.
  struct Removed {
    std::wstring top;
    ~Removed() { removeLongTree(top); }
  } removed{L"\\\\?\\" + fs::absolute(dir_.path() / std::string(50, 'a')).wstring()};
  const std::string target = utf8(folder / "long.mem");
  ASSERT_GT(target.size(), 300u);
  const std::size_t neurons = memory.neurons.size();
  ASSERT_EQ(saveMemory(memory, target), 1);
  ASSERT_EQ(saveMemory(memory, target), 1);  // replacing a file there too
  memory.clear();
  ASSERT_EQ(loadMemory(memory, target), 1);
  EXPECT_EQ(memory.neurons.size(), neurons);
}

TEST_F(WindowsFilesTest, DeviceNamesAreRefusedAsTargetsAndCorpora) {
  for (const std::string name : {"CON", "nul", "COM1", "aux.txt", "LPT1.mem", "\\\\.\\PhysicalDrive0"}) {
    SCOPED_TRACE(name);
    // The last name is a full device path and is used as it is; the others are put inside the test
    // folder, where Windows can still take them for devices.
    const std::string path = name.starts_with("\\\\") ? name : dir_.file(name);
    EXPECT_NE(saveRefusal(path).find("it names a device, not a file"), std::string::npos) << saveRefusal(path);
    try {
      readCorpusText(path);
      ADD_FAILURE() << "a device was read as a corpus";
    } catch (const CorpusReadError& e) {
      EXPECT_NE(std::string(e.what()).find("it names a device"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(folderContents().empty());
}

TEST_F(WindowsFilesTest, NamesEndingInADotOrASpaceAreRefused) {
  // Windows strips such endings when it opens a file: "memory.mem." would end up as memory.mem, a
  // different file from the one named.
  for (const std::string name : {"memory.", "memory ", "memory.mem."}) {
    SCOPED_TRACE(name);
    EXPECT_NE(saveRefusal(dir_.file(name)).find("drops a dot or a space"), std::string::npos);
  }
  EXPECT_TRUE(folderContents().empty());
}

TEST_F(WindowsFilesTest, RefusedTargetsKeepTheirContentAndLeaveNoTemporaryFile) {
  const std::string readOnly = dir_.file("read-only.mem");
  const std::string held = dir_.file("held.mem");
  std::ofstream(readOnly, std::ios::binary) << "old content";
  std::ofstream(held, std::ios::binary) << "old content";
  fs::create_directory(dir_.path() / "folder.mem");
  SetFileAttributesW(fs::path(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  // Another program's handle without any sharing.
  HANDLE other = CreateFileW(fs::path(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Without this handle the "held" case would test an ordinary file.
  ASSERT_NE(other, INVALID_HANDLE_VALUE);

  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {readOnly, "the file is read-only"},
      {held, "another program has the file open"},
      {dir_.file("folder.mem"), "it is a folder"},
  };
  for (const auto& c : cases) EXPECT_NE(saveRefusal(c.path).find(c.reason), std::string::npos) << saveRefusal(c.path);
  // The handle shares nothing, so the file cannot be read back until it is closed.
  CloseHandle(other);
  // Windows refuses to delete a file with the read-only attribute, so it is taken off before the
  // test ends.
  SetFileAttributesW(fs::path(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(fileBytes(readOnly), "old content");
  EXPECT_EQ(fileBytes(held), "old content");
  EXPECT_EQ(folderContents(), (std::vector<std::string>{"folder.mem", "held.mem", "read-only.mem"}));
}

TEST_F(WindowsFilesTest, SavingReplacesTheOldFileWhole) {
  const std::string target = dir_.file("model.mem");
  std::ofstream(target, std::ios::binary) << std::string(1 << 20, 'x');
  ASSERT_EQ(saveMemory(memory, target), 1);
  const std::string saved = fileBytes(target);
  EXPECT_NE(saved.substr(0, 16), std::string(16, 'x'));
  // Saving an unchanged memory over its own file must give the same bytes again.
  ASSERT_EQ(saveMemory(memory, target), 1);
  EXPECT_EQ(fileBytes(target), saved);
  EXPECT_EQ(folderContents(), std::vector<std::string>{"model.mem"});
}

TEST_F(WindowsFilesTest, ExportedLinesEndWithCrLf) {
  const std::string file = dir_.file("export.txt");
  // Binary mode keeps the stream from adding line ends of its own. The first append has to finish
  // this open line before it writes its text.
  std::ofstream(file, std::ios::binary) << "kept line";  // no line end yet
  appendExportLine(file, "first");
  appendExportLine(file, "zweite Zeile: Zo\xC3\xAB");
  EXPECT_EQ(fileBytes(file), "kept line\r\nfirst\r\nzweite Zeile: Zo\xC3\xAB\r\n");
}

TEST_F(WindowsFilesTest, EitherLineEndReadsTheSame) {
  const std::string lf = dir_.file("lf.txt");
  const std::string crlf = dir_.file("crlf.txt");
  // Written in binary mode: text mode would turn each \n into \r\n on Windows, and both files
  // would hold the same bytes.
  std::ofstream(lf, std::ios::binary) << "In the beginning\nGod created\n";
  std::ofstream(crlf, std::ios::binary) << "In the beginning\r\nGod created\r\n";
  EXPECT_EQ(readCorpusText(lf), readCorpusText(crlf));
}

TEST(WindowsLargePages, LargeBlocksAreAlignedAndUsableWithoutThePrivilege) {
  // The extra bytes make a size just past kLargeBlock; writing the first and the last byte shows
  // that the whole requested size is usable.
  const std::size_t bytes = kLargeBlock + 12345;
  auto* block = static_cast<unsigned char*>(mapLargeBlock(bytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0u);
  block[0] = 1;
  block[bytes - 1] = 2;
  EXPECT_EQ(block[0] + block[bytes - 1], 3);
  // Given the same size as the mapping call, not a rounded one.
  unmapLargeBlock(block, bytes);
}

}  // namespace
}  // namespace corvane
