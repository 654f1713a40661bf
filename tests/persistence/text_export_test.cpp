/*
 * Checks appendExportLine by preparing a file, exporting to it and comparing the bytes on disk.
 * The successful cases cover when a line feed is put before the new text, and that permissions
 * stay. The failing cases expect an ExportError, whose opened() tells a target that could not be
 * opened from one where writing failed later. Each test works in a folder named after the process
 * and removed afterwards.
 */
#include "persistence/text_export.h"

#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

class TextExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("corvane-export-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left if it ended before TearDown.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path file(const std::string& name) const { return folder_ / fs::u8path(name); }
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path folder_;
};

TEST_F(TextExportTest, AppendsOneLineAndKeepsWhatWasThere) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    std::string text;
    std::string after;
  };
  // A line feed goes in front only when the file has content that ends in neither LF nor CR:
  // "kept" becomes "kept\nx\n", while "kept\r" becomes "kept\rx\n". Line feeds inside the text are
  // left alone.
  const Case cases[] = {
      {"NewFile", std::nullopt, "first", "first\n"},
      {"EmptyTextToNewFile", std::nullopt, "", "\n"},
      {"EmptyFile", "", "x", "x\n"},
      {"EndsWithLineFeed", "kept\n", "x", "kept\nx\n"},
      {"EndsWithoutLineEnd", "kept", "x", "kept\nx\n"},
      {"EndsWithCrLf", "kept\r\n", "x", "kept\r\nx\n"},
      {"EndsWithCr", "kept\r", "x", "kept\rx\n"},
      {"LineFeedsInsideStay", "a\n", "b\nc", "a\nb\nc\n"},
      {"Utf8Text", "", "caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(std::string(c.name) + " \u00e9.txt");
    if (c.before) write(path, *c.before);
    appendExportLine(path.string(), c.text);
    EXPECT_EQ(testing::fileBytes(path), c.after);
  }
}

TEST_F(TextExportTest, TwoExportsFollowEachOther) {
  const fs::path path = file("twice.txt");
  appendExportLine(path.string(), "one");
  appendExportLine(path.string(), "two");
  EXPECT_EQ(testing::fileBytes(path), "one\ntwo\n");
}

TEST_F(TextExportTest, KeepsTheFilesPermissions) {
  const fs::path path = file("mode.txt");
  write(path, "kept\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  appendExportLine(path.string(), "x");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TextExportTest, RefusesWhatCannotBeOpenedAsARegularFile) {
  const fs::path fifo = file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A folder, a file whose parent folder is missing, and a FIFO without a reader, where a blocking
  // open for writing would hang.
  const fs::path targets[] = {folder_, file("no folder/x.txt"), fifo};
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    try {
      appendExportLine(target.string(), "x");
      ADD_FAILURE() << "exported";
    } catch (const ExportError& error) {
      EXPECT_FALSE(error.opened());
      EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
    }
  }
  // The export must not create missing parent folders.
  EXPECT_FALSE(fs::exists(file("no folder")));
}

// A file that may not grow (as on a full disk) gets nothing appended, not
// part of the line.
TEST_F(TextExportTest, AFailedWriteLeavesTheFileAsItWas) {
  const fs::path path = file("full.txt");
  write(path, "kept\n");
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // The file holds 5 bytes and the new line needs 29, so 3 bytes still fit below the limit and a
  // partial write is possible. Only the soft limit is lowered, so it can be raised again without
  // privileges.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Keeps the error until the limit and the handler are restored, since a failed ASSERT before
  // that would leave both changed for the rest of the process.
  std::optional<ExportError> failure;
  try {
    appendExportLine(path.string(), "a line longer than the limit");
  } catch (const ExportError& error) {
    failure = error;
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_TRUE(failure.has_value()) << "a failed write was reported as success";
  EXPECT_TRUE(failure->opened());
  EXPECT_EQ(testing::fileBytes(path), "kept\n");
}

}  // namespace
}  // namespace corvane
