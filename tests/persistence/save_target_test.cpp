// Where saveMemory writes: devices and FIFOs in place, symbolic links
// followed, inputs refused, owner and permissions kept.
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Each test starts with a model trained on twelve letter tokens and already saved once to a plain
// file. The bytes of that file are the yardstick: the tests save the same memory to other kinds of
// target and compare, which relies on equal memory giving equal bytes.
class SaveTargetTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trainCorpus(testing::lettersCorpus(u"abcabdabcabe"));
    // A fatal failure in SetUp keeps the test body from running, so no test compares against an
    // empty model_.
    ASSERT_EQ(saveMemory(memory, path("reference.mem")), 1);
    model_ = testing::fileBytes(path("reference.mem"));
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

  // Turns the outcome into text: the MemoryFileError message, or "saved", which contains none of
  // the reasons the tests search for, so an unexpected success fails them too.
  std::string refusal(const std::string& target, const std::vector<std::string>& inputs = {}) {
    try {
      saveMemory(memory, target, inputs);
    } catch (const MemoryFileError& e) {
      return e.what();
    }
    return "saved";
  }

  // Searches subfolders as well, because a save through a link could leave its temporary file
  // beside the link's target, such as in models/.
  void expectNoTemporaryFiles() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind " << entry.path();
  }

  testing::TestFolder dir_{"corvane-save-target"};
  std::string model_;  // what saving the trained model writes
};

// A private node of the null device, so that a fault here cannot break the
// system's /dev/null.
TEST_F(SaveTargetTest, CharacterDeviceIsWrittenInPlace) {
  if (::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
  EXPECT_EQ(saveMemory(memory, path("null")), 1);
  // The null device discards what it gets, so there are no bytes to compare. Renaming a finished
  // file over the node would show here as a regular file.
  EXPECT_TRUE(fs::is_character_file(path("null")));
  expectNoTemporaryFiles();
}

TEST_F(SaveTargetTest, FifoWithAReaderIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Opened before the save, as a program reading the FIFO would be; a
  // second writer keeps the reader from seeing an end before the save.
  const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  // A non-blocking open for writing fails on a FIFO that has no reader, so the reader has to be
  // opened first.
  const int keepOpen = ::open(path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(keepOpen, 0);
  ::fcntl(reader, F_SETFL, 0);
  // Drains the FIFO while saveMemory writes; without it, a model larger than the pipe's buffer
  // would block the save. The reader is back in blocking mode by now, so read waits for data and
  // returns 0 only once every writer has closed.
  auto received = std::async(std::launch::async, [reader] {
    std::string bytes;
    char chunk[4096];
    for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(reader);
    return bytes;
  });
  // Not an ASSERT: returning here would leave keepOpen open, and the destructor of the std::async
  // future would wait for a thread that never sees the end.
  EXPECT_EQ(saveMemory(memory, path("fifo")), 1);
  ::close(keepOpen);
  // Depends on keepOpen being closed just before, otherwise get() would never return.
  EXPECT_EQ(received.get(), model_);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

TEST_F(SaveTargetTest, KindsThatAreNeverWrittenAreRefusedAsTheyAre) {
  // Nothing opens this FIFO for reading, so a plain blocking open for writing would hang the test
  // instead of giving a refusal.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directories(path("folder.mem"));
  EXPECT_NE(refusal(path("fifo")).find("it is a pipe that no program reads"), std::string::npos);
  EXPECT_NE(refusal(path("folder.mem")).find("it is a folder"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_empty(path("folder.mem")));
  expectNoTemporaryFiles();
}

TEST_F(SaveTargetTest, SymbolicLinksAreFollowedAndStay) {
  fs::create_directories(dir_.path() / "models");
  fs::create_directories(dir_.path() / "links");
  write("models/old.mem", "previous");
  const struct {
    const char* link;
    // Null stands for the absolute path of `file`.
    const char* target;  // as the link holds it
    const char* file;    // what it names, from the test folder
  } cases[] = {
      {"links/absolute.mem", nullptr, "models/old.mem"},
      {"links/relative.mem", "../models/old.mem", "models/old.mem"},
      {"links/chain.mem", "relative.mem", "models/old.mem"},
      {"links/dangling.mem", "../models/new.mem", "models/new.mem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // A relative target is resolved from the link's own folder, so "../models/old.mem" in links/
    // names models/old.mem. The order of the cases matters: chain.mem goes through relative.mem,
    // made one round earlier. The file behind dangling.mem does not exist until the save creates
    // it.
    fs::create_symlink(c.target ? fs::path(c.target) : dir_.path() / c.file, dir_.path() / c.link);
    ASSERT_EQ(saveMemory(memory, path(c.link)), 1);
    EXPECT_TRUE(fs::is_symlink(dir_.path() / c.link));
    EXPECT_EQ(testing::fileBytes(dir_.path() / c.file), model_);
    // Puts other content back, so the next case cannot pass on the model bytes this one left.
    write(c.file, "previous");
  }
  expectNoTemporaryFiles();
}

TEST_F(SaveTargetTest, AnInputIsRefusedByAnyNameThatLeadsToIt) {
  write("corpus.txt", "the corpus");
  fs::create_symlink(dir_.path() / "corpus.txt", dir_.path() / "link.mem");
  fs::create_hard_link(dir_.path() / "corpus.txt", dir_.path() / "hard.mem");
  for (const char* name : {"corpus.txt", "link.mem", "hard.mem"}) {
    // other.txt does not exist and comes first, so a missing input must not end the search for a
    // match.
    const std::string message = refusal(path(name), {path("other.txt"), path("corpus.txt")});
    EXPECT_NE(message.find("it is the same file as the input '" + path("corpus.txt") + "'"), std::string::npos)
        << message;
    EXPECT_THROW(checkSaveTarget(path(name), {path("corpus.txt")}), MemoryFileError) << name;
  }
  EXPECT_EQ(testing::fileBytes(path("corpus.txt")), "the corpus");
  // Comes last because it overwrites the corpus.
  EXPECT_EQ(saveMemory(memory, path("corpus.txt"), {path("other.txt")}), 1);  // not an input this time
}

TEST_F(SaveTargetTest, ReplacedFileKeepsItsOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  write("owned.mem", "previous");
  ASSERT_EQ(::chown(path("owned.mem").c_str(), 4242, 4343), 0);
  fs::permissions(path("owned.mem"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(saveMemory(memory, path("owned.mem")), 1);
  struct stat info {};
  ASSERT_EQ(::stat(path("owned.mem").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  // The mask drops the file type bits; 0400 + 0200 + 0040 gives 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::fileBytes(path("owned.mem")), model_);
}

// Replacing is atomic, so a second hard link keeps naming the old content,
// whether the old file's storage is released at once (small) or aside (large).
TEST_F(SaveTargetTest, OtherHardLinksKeepThePreviousContent) {
  // 8 is the length of "previous", so the first round leaves the file as written; the second
  // extends it with zeros to 9,437,184 bytes.
  for (const std::uintmax_t previousBytes : {std::uintmax_t{8}, std::uintmax_t{9} << 20}) {
    SCOPED_TRACE(previousBytes);
    write("first.mem", "previous");
    fs::resize_file(path("first.mem"), previousBytes);
    const std::string previous = testing::fileBytes(path("first.mem"));
    fs::create_hard_link(dir_.path() / "first.mem", dir_.path() / "second.mem");
    ASSERT_EQ(saveMemory(memory, path("first.mem")), 1);
    EXPECT_EQ(testing::fileBytes(path("first.mem")), model_);
    EXPECT_EQ(testing::fileBytes(path("second.mem")), previous);
    // create_hard_link throws if the name exists, so the second round needs it gone.
    fs::remove(path("second.mem"));
  }
}

}  // namespace
}  // namespace corvane
