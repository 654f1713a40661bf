// Corpora that are no plain file: pipes, FIFOs, devices, folders, as Linux
// hands them over.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "persistence/corpus_reader.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Hands the corpus reader sources that differ in kind and size and checks the text it returns or
// the reason it gives for refusing. A shell command's output reaches the reader through a path to
// the open pipe's descriptor, while the FIFO, the sparse file and the folder live in the fixture's
// own test folder. Refusals are turned into their message, so a test can search it; a source that
// is taken yields "accepted" instead.
class CorpusSourceTest : public ::testing::Test {
 protected:
  // Reads what `command` writes, through a path as process substitution
  // hands it over.
  static std::u16string readFromCommand(const char* command, std::size_t byteLimit = kMaxCorpusBytes) {
    // The read finishes inside the return expression, before pclose runs. pclose closes this end
    // and then waits for the command, so a command that never stops by itself ends on its next
    // write.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command, "r"), ::pclose);
    return readCorpusText("/proc/self/fd/" + std::to_string(::fileno(pipe.get())), byteLimit);
  }

  static std::string refusal(const std::string& path, std::size_t byteLimit = kMaxCorpusBytes) {
    try {
      readCorpusText(path, byteLimit);
    } catch (const CorpusReadError& e) {
      return e.what();
    }
    return "accepted";
  }

  testing::TestFolder dir_{"corvane-corpus-source"};
};

TEST_F(CorpusSourceTest, PipeIsReadToItsEnd) {
  EXPECT_EQ(readFromCommand("printf 'one two\\nthree'"), u"one two\nthree\n");
}

TEST_F(CorpusSourceTest, FifoWithoutWriterReadsAsEmptyInsteadOfWaiting) {
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(readCorpusText((dir_.path() / "fifo").string()), u"");
}

TEST_F(CorpusSourceTest, EndlessStreamStopsAtTheSizeLimit) {
  try {
    readFromCommand("cat /dev/zero", 1 << 20);
    ADD_FAILURE() << "an endless stream was accepted";
  } catch (const CorpusReadError& e) {
    EXPECT_NE(std::string(e.what()).find("a corpus may hold at most 1048576 bytes"), std::string::npos) << e.what();
  }
}

TEST_F(CorpusSourceTest, OversizedFileIsRefusedBeforeReading) {
  const fs::path sparse = dir_.path() / "huge.txt";
  std::ofstream(sparse) << "x";
  // One byte over the limit; resizing extends the file without writing a gigabyte of data.
  fs::resize_file(sparse, kMaxCorpusBytes + 1);
  EXPECT_NE(refusal(sparse.string()).find("at most 1073741824 bytes"), std::string::npos);
}

TEST_F(CorpusSourceTest, DevicesAndFoldersAreRefused) {
  EXPECT_NE(refusal("/dev/zero").find("it is a character device, not a regular file or a pipe"), std::string::npos);
  EXPECT_NE(refusal(dir_.path().string()).find("it is a folder"), std::string::npos);
}

}  // namespace
}  // namespace corvane
