/*
 * Checks the helpers beneath the window, then the real dialogs of ui::DialogPrompts. Text, path,
 * asset and colour helpers are called directly with tables of cases or files put in a temporary
 * folder. For the dialogs, expectation classes go to wxTEST_DIALOG, whose hook hands them the
 * dialog for inspection and takes their return value as the button pressed. The last test does
 * show a message box and closes it from a timer through xdotool, so it needs a running X display
 * and that tool.
 */
#include <cstdlib>
#include <fstream>

#include <wx/colordlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "ui/install_paths.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Converts each text to wx and back. The robot is a surrogate pair in UTF-16 but one wide
// character where wchar_t has 32 bits. A lone half, \xD83D or \xDE00, becomes U+FFFD on the way
// out and stays so on the way back.
TEST(TextConversionTest, KeepsEveryCodePointAndReplacesLoneSurrogates) {
  const struct {
    std::u16string utf16;
    std::wstring wide;
    // Equal to `utf16` except in the rows with a lone surrogate, where the original unit cannot be
    // recovered.
    std::u16string back;
  } cases[] = {
      {u"", L"", u""},
      {u"plain ascii", L"plain ascii", u"plain ascii"},
      {u"\u00e9t\u00e9 \u4e2d\u6587", L"\u00e9t\u00e9 \u4e2d\u6587", u"\u00e9t\u00e9 \u4e2d\u6587"},
      {u"robot \U0001F916!", L"robot \U0001F916!", u"robot \U0001F916!"},
      {u"a\xD83Dz", L"a\uFFFDz", u"a\uFFFDz"},
      {u"end\xD83D", L"end\uFFFD", u"end\uFFFD"},
      {u"\xDE00start", L"\uFFFDstart", u"\uFFFDstart"},
  };
  for (const auto& c : cases) {
    const wxString converted = ui::toWx(c.utf16);
    EXPECT_EQ(converted.ToStdWstring(), c.wide);
    EXPECT_EQ(ui::toU16(converted), c.back);
  }
}

TEST(NativePathTest, OpensFilesWithNonAsciiNames) {
  TempFolder folder;
  for (const char* name : {"plain.txt", "b\u00fccher.txt", "\u4e2d\u6587 \U0001F916.txt"}) {
    const std::filesystem::path path = folder.path() / std::filesystem::u8path(name);
    std::ofstream(path) << "content";
    // Opening for reading creates nothing, so the stream is good only if nativePath names the very
    // file written through std::filesystem.
    std::ifstream reopened(ui::nativePath(toWxPath(path)));
    EXPECT_TRUE(reopened.good()) << name;
  }
}

TEST(FindAssetTest, TakesTheFirstFolderThatHoldsTheFile) {
  TempFolder folder;
  const std::filesystem::path first = folder.path() / "first", second = folder.path() / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  std::ofstream(first / "both.png") << "1";
  std::ofstream(second / "both.png") << "2";
  std::ofstream(second / "only-second.png") << "2";
  // The folder that does not exist comes first, so the search has to pass over it and go on.
  const std::vector<wxString> folders = {toWxPath(folder.path() / "missing"), toWxPath(first), toWxPath(second)};

  // An empty `expected` path stands for "not found", which findAsset reports as an empty string.
  const struct {
    const char* file;
    std::filesystem::path expected;
  } cases[] = {{"both.png", first / "both.png"},
               {"only-second.png", second / "only-second.png"},
               {"nowhere.png", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(ui::findAsset(c.file, folders), c.expected.empty() ? wxString() : toWxPath(c.expected)) << c.file;
}

// The replacement depends on the background: (60, 60, 70) on the dark side panel turns into light
// grey 240, while (250, 250, 250) on white turns into near-black 20.
TEST(ReadableColourTest, KeepsReadableTextAndReplacesTheRest) {
  const wxColour side(35, 35, 50), white(255, 255, 255), black(0, 0, 0);
  const struct {
    wxColour background, text, expected;
  } cases[] = {
      {side, wxColour(241, 240, 238), wxColour(241, 240, 238)},  // light theme on the side panel
      {side, wxColour(60, 60, 70), wxColour(240, 240, 240)},     // dark theme on the side panel
      {black, white, white},                                     // light menu bar text
      {white, wxColour(250, 250, 250), wxColour(20, 20, 20)},    // dark theme's light menu bar
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::readableOn(c.background, c.text), c.expected) << c.text.GetAsString().utf8_string();
}

// An installed tree under a folder of its own, as `cmake --install --prefix`
// lays it out.
class InstallTreeTest : public ::testing::Test {
 protected:
  // Creates the parent folders first, since opening a stream does not. The full path is returned
  // to serve as the expected value.
  std::filesystem::path put(const std::filesystem::path& relative) {
    const std::filesystem::path path = folder.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  // Names the folder without creating it. It exists only after put() has placed something below
  // it.
  wxString bin() const { return toWxPath(folder.path() / "bin"); }
  TempFolder folder;
};

// The order matters: the data folder's picture is looked up while it is the only one, then the
// copy beside the program has to win over it.
TEST_F(InstallTreeTest, PicturesAreFoundBesideTheProgramFirstThenInItsDataFolder) {
  const auto data = put("share/corvane-nlp/Assets/quorrel_simple_robot0.png");
  EXPECT_EQ(ui::findAsset("quorrel_simple_robot0.png", ui::assetFolders(bin())), toWxPath(data));
  const auto beside = put("bin/Assets/quorrel_simple_robot0.png");
  EXPECT_EQ(ui::findAsset("quorrel_simple_robot0.png", ui::assetFolders(bin())), toWxPath(beside));
  EXPECT_EQ(ui::assetFolders(bin()).back(), wxFileName::GetCwd() + "/Assets");
}

// The first check needs the tree still empty, so that the configured path is the answer. Once
// put() adds a README to the tree, that one takes precedence.
TEST_F(InstallTreeTest, HelpPointsToTheReadmeOfTheRunningProgram) {
  EXPECT_EQ(ui::documentationPath(bin()), wxString(CORVANE_DOC_DIR "/README.md")) << "configured install";
  const auto installed = put("share/doc/corvane-nlp/README.md");
  EXPECT_EQ(ui::documentationPath(bin()), toWxPath(installed)) << "install moved elsewhere";
  EXPECT_EQ(ui::documentationPath(ui::runningExecutableFolder()), wxString(CORVANE_SOURCE_DIR "/README.md"))
      << "build tree";
}

// The real prompts, answered through the toolkit's modal dialog hook.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
 public:
  ExpectMessageBox(const wxString& text, const wxString& caption) : text_(text), caption_(caption) {}

 protected:
  // Runs in place of showing the dialog, and the returned id is what ShowModal gives to the
  // caller.
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), text_);
    EXPECT_EQ(dialog->GetTitle(), caption_);
    const long style = dialog->GetMessageDialogStyle();
    // Masks out all but the button bits, so an additional Cancel or Yes/No pair fails the check as
    // well.
    EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
    EXPECT_TRUE(style & wxICON_INFORMATION);
    EXPECT_TRUE(style & wxCENTRE);
    EXPECT_EQ(dialog->GetParent(), nullptr);
    return wxID_OK;
  }

 private:
  wxString text_, caption_;
};

// A question box with the answers as button labels; presses `button`.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog, ExpectQuestion> {
 public:
  ExpectQuestion(const std::vector<wxString>& labels, int button) : labels_(labels), button_(button) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    // Three answers are expected on the Yes, No and Cancel buttons, two on OK and Cancel. The ids
    // in the table of questions follow the same split.
    const std::vector<wxString> shown =
        labels_.size() == 3 ? std::vector<wxString>{dialog->GetYesLabel(), dialog->GetNoLabel(),
                                                    dialog->GetCancelLabel()}
                            : std::vector<wxString>{dialog->GetOKLabel(), dialog->GetCancelLabel()};
    EXPECT_EQ(shown, labels_);
    EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxCANCEL_DEFAULT) << "Enter changes nothing";
    return button_;
  }

 private:
  std::vector<wxString> labels_;
  int button_;
};

class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  ExpectFileDialog(const ui::FileRequest& request, int answer) : request_(request), answer_(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), request_.message);
    EXPECT_EQ(dialog->GetWildcard(), request_.wildcard);
    // Compares only these three flags, as the dialog's window style carries other bits too.
    EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT), request_.style);
    EXPECT_EQ(dialog->GetDirectory(), request_.folder);
    EXPECT_TRUE(dialog->GetFilename().empty());
    return answer_;
  }

 private:
  ui::FileRequest request_;
  int answer_;
};

class ExpectColourDialog : public wxExpectModalBase<wxColourDialog, ExpectColourDialog> {
 protected:
  int OnInvoked(wxColourDialog* dialog) const override {
    // Slot 15 is the last of the 16 custom colours. Finding the caller's value there shows that
    // its colour data reached the dialog.
    EXPECT_EQ(dialog->GetColourData().GetCustomColour(15), wxColour(240, 240, 240));
    return wxID_CANCEL;
  }
};

TEST(DialogPromptsTest, ShowsTheToolkitDialogsAsRequested) {
  ui::DialogPrompts real;
  wxTEST_DIALOG(real.tell(" Memory is now empty!", "Memory is cleared"),
                ExpectMessageBox(" Memory is now empty!", "Memory is cleared"));

  wxFrame parent(nullptr, wxID_ANY, "parent");
  // A copy, so that setting a folder leaves the shared request as it is.
  ui::FileRequest folderRequest = ui::kOpenMemoryFile;
  folderRequest.folder = wxString::FromUTF8(std::filesystem::temp_directory_path().string());
  // Pointer to const, because the braced list below needs elements of one type.
  const ui::FileRequest* inAFolder = &folderRequest;
  for (const ui::FileRequest* request : {&ui::kOpenTextFile, &ui::kSaveMemoryFile, inAFolder}) {
    // Starts with a value, so the empty result after Cancel must come from choosePath.
    std::optional<wxString> chosen = wxString("not asked");
    wxTEST_DIALOG(chosen = real.choosePath(&parent, *request), ExpectFileDialog(*request, wxID_CANCEL));
    EXPECT_FALSE(chosen.has_value());
  }

  const std::vector<wxString> unsaved = {"Save", "Discard", "Cancel"}, replace = {"Replace", "Cancel"};
  const struct {
    const std::vector<wxString>& answers;
    int button;
    // Index into `answers`, not a button id: wxID_NO on the unsaved question gives 1, "Discard".
    std::size_t chosen;
  } questions[] = {{unsaved, wxID_YES, 0}, {unsaved, wxID_NO, 1}, {unsaved, wxID_CANCEL, 2},
                   {replace, wxID_OK, 0},  {replace, wxID_CANCEL, 1}};
  for (const auto& question : questions) {
    std::vector<wxString> labels;
    // Each with its mnemonic, as GTK marks it.
    for (const wxString& answer : question.answers) labels.push_back("_" + answer);
    // No valid index, so a call that never assigned it would be noticed.
    std::size_t chosen = 99;
    wxTEST_DIALOG(chosen = real.ask(&parent, "A question", "Caption", question.answers),
                  ExpectQuestion(labels, question.button));
    EXPECT_EQ(chosen, question.chosen) << question.answers[question.chosen];
  }

  wxColourData data;
  data.SetCustomColour(15, wxColour(240, 240, 240));
  // Set beforehand for the same reason as `chosen` above: only the cancelled call can empty it.
  std::optional<wxColour> colour = *wxRED;
  wxTEST_DIALOG(colour = real.chooseColour(&parent, data), ExpectColourDialog());
  EXPECT_FALSE(colour.has_value());
}

// The title the X server shows for a message box, read from outside the
// toolkit: GTK leaves out a caption equal to the toolkit's default.
TEST(DialogPromptsTest, MessageBoxesShowTheirCaptionAsTitle) {
  ui::DialogPrompts real;
  for (const char* caption : {"Message", "Memory is cleared"}) {
    SCOPED_TRACE(caption);
    bool titled = false;
    wxTimer closer;
    // Fires inside the box's own event loop while tell() is still waiting, so the locals captured
    // by reference are alive.
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // The anchors ^ and $ demand the whole title. Return then presses the box's default button,
      // which lets tell() go on.
      const std::string byTitle = std::string("xdotool search --sync --limit 1 --name '^") + caption +
                                  "$' windowfocus --sync key Return >/dev/null 2>&1";
      // With --sync the search waits until such a window appears, so the five-second limit ends it
      // for an untitled box. The status is then not zero and `titled` stays false.
      titled = std::system(("timeout 5 " + byTitle).c_str()) == 0;
      // An untitled box is the one visible window of this program.
      if (!titled) {
        // Closes the box by window class instead, so a wrong title ends as a failed check and not
        // as a test that hangs.
        EXPECT_EQ(std::system("xdotool search --onlyvisible --class ui_tests windowfocus --sync key Return"), 0);
      }
    });
    // Must be started before tell(), which returns only once the box is closed. One shot is enough
    // for one box.
    closer.StartOnce(300);
    real.tell("A message box under test", caption);
    EXPECT_TRUE(titled);
  }
}

}  // namespace
}  // namespace corvane::testing
