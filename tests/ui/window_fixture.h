// The main window under test: a fresh engine, the real frameMain, and
// prompts that answer from a script instead of showing dialogs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "test_support.h"
#include "ui/app.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui_test_app.h"
#include "window_view.h"

namespace corvane::testing {

// The open modal dialog of type Dialog, or nullptr.
template <typename Dialog>
Dialog* openModal() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<Dialog*>(window); dialog != nullptr && dialog->IsModal()) return dialog;
  return nullptr;
}

// What a message box said, and what the window showed at that moment.
struct Told {
  wxString text;
  wxString caption;
  wxString statusLabel;
  int gaugeHeight = -1;
  bool busyCursor = false;
};

// A question the window asked, with the answers it offered.
struct Asked {
  wxString text;
  wxString caption;
  std::vector<wxString> answers;
};

class ScriptedPrompts : public ui::Prompts {
 public:
  // Answers to file choosers, in order; nothing means "cancelled".
  std::deque<std::optional<wxString>> paths;
  std::optional<wxColour> colour;
  // Whether the desktop's viewer starts for a document.
  bool viewerStarts = false;
  // Answers to questions, in order, by their button's label.
  std::deque<wxString> answers;

  std::vector<ui::FileRequest> pathRequests;
  std::vector<wxColourData> colourRequests;
  std::vector<wxString> openedDocuments;
  std::vector<Told> told;
  std::vector<Asked> asked;
  frameMain* window = nullptr;

  void tell(const wxString& text, const wxString& caption) override {
    Told entry{text, caption, {}, -1, ::wxIsBusy()};
    if (window != nullptr) {
      const WindowView shown(*window);
      entry.statusLabel = shown.statusLabel();
      entry.gaugeHeight = shown.gauge().GetSize().y;
    }
    told.push_back(entry);
  }
  std::size_t ask(wxWindow*, const wxString& text, const wxString& caption,
                  const std::vector<wxString>& offered) override {
    asked.push_back({text, caption, offered});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.utf8_string();
      return offered.size() - 1;
    }
    const wxString answer = answers.front();
    answers.pop_front();
    const auto chosen = std::find(offered.begin(), offered.end(), answer);
    EXPECT_NE(chosen, offered.end()) << answer.utf8_string() << " is not offered";
    return chosen == offered.end() ? offered.size() - 1 : static_cast<std::size_t>(chosen - offered.begin());
  }
  std::optional<wxString> choosePath(wxWindow*, const ui::FileRequest& request) override {
    pathRequests.push_back(request);
    if (paths.empty()) {
      ADD_FAILURE() << "unexpected file chooser: " << request.message.utf8_string();
      return std::nullopt;
    }
    std::optional<wxString> answer = paths.front();
    paths.pop_front();
    return answer;
  }
  std::optional<wxColour> chooseColour(wxWindow*, const wxColourData& data) override {
    colourRequests.push_back(data);
    return colour;
  }
  bool openDocument(const wxString& path) override {
    openedDocuments.push_back(path);
    return viewerStarts;
  }
};

// A folder of its own for each test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("corvane-ui-" + std::string(test->test_suite_name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline wxString toWxPath(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

// Lets the toolkit handle what is queued (thread events, timers, drawing)
// until `done` holds. The bound only keeps a broken run from hanging the
// suite; it is no speed check.
inline bool pumpUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->Yield();
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Presses `key` as the keyboard does: through the X server to the window
// with the focus. Wait for what it does with pumpUntil().
inline void press(int key, int modifiers = wxMOD_NONE) { wxUIActionSimulator().Char(key, modifiers); }

// Types a mark into `field`, which has the focus, and waits until it has
// arrived: every key pressed before has then been handled, whether it did
// something or nothing.
inline bool keysHandled(wxTextCtrl* field) {
  const wxString before = field->GetValue();
  press('z');
  return pumpUntil([&] { return field->GetValue() == before + "z"; });
}

// Lets the toolkit draw for a while.
inline void settle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  pumpUntil([&] { return std::chrono::steady_clock::now() > until; });
}

// What the X server shows in `rect` (screen coordinates), read as a
// screenshot reads it: what is drawn, not what the toolkit was asked for.
inline wxImage screenPixels(const wxRect& rect) {
  settle();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("corvane-screen-" + std::to_string(::getpid()) + ".png")).string();
  const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                              std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                              std::to_string(rect.y) + " +repage png:" + file;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  wxImage image;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
  std::filesystem::remove(file);
  return image;
}

// Whether every pixel of `image` has one colour.
inline bool isPlain(const wxImage& image) {
  const unsigned char* rgb = image.GetData();
  const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
  for (std::size_t k = 3; k < bytes; ++k)
    if (rgb[k] != rgb[k % 3]) return false;
  return true;
}

// Whether what the X server shows in `rect` comes to pass `check`. Drawing
// follows the toolkit's calls late on a busy machine, so a picture taken
// after a pause may still show the state before: this takes pictures until
// one passes (or pumpUntil gives up).
inline bool screenShows(const wxRect& rect, const std::function<bool(const wxImage&)>& check) {
  return pumpUntil([&] { return check(screenPixels(rect)); });
}

// Every shown window inside `parent` lies within it: nothing is cut off.
inline void expectNothingClipped(wxWindow* parent) {
  const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    EXPECT_TRUE(inside.Contains(child->GetRect()))
        << child->GetClassInfo()->GetClassName() << " \"" << child->GetLabel() << "\" at " << child->GetRect().x << ","
        << child->GetRect().y << " " << child->GetSize().x << "x" << child->GetSize().y << " in " << inside.width << "x"
        << inside.height;
    expectNothingClipped(child);
  }
}

// What the libraries under the toolkit write to standard error while the
// object lives; pixman, for one, reports a bad rectangle there and nowhere
// else.
class StandardErrorCapture {
 public:
  StandardErrorCapture()
      : path_(std::filesystem::temp_directory_path() / ("corvane-stderr-" + std::to_string(::getpid()))) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
  ~StandardErrorCapture() { restore(); }
  // Ends the capture; what was written.
  const std::string& text() {
    restore();
    return captured_;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    captured_ = fileBytes(path_);
    std::filesystem::remove(path_);
    // Passed on, so that a failing test shows it.
    std::fwrite(captured_.data(), 1, captured_.size(), stderr);
  }
  std::filesystem::path path_;
  int saved_ = -1;
  std::string captured_;
};

inline std::string samplePath() { return CORVANE_SAMPLES_DIR "/genesis.txt"; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = createMainWindow(prompts);
    frame->Show();
    prompts.window = frame;
  }
  void TearDown() override {
    if (frame != nullptr) frame->Destroy();
    wxGetApp().deleteDestroyedWindows();
  }

  WindowView view() const { return WindowView(*frame); }

  // The memory and settings of the window's session.
  Memory& memory() const { return view().session().memory(); }
  Settings& settings() const { return view().session().settings(); }
  // Puts the window's session back as a new window has it, without telling
  // the window.
  void resetEngine() const {
    memory().setExcludedIds({});
    memory().clearCorpus();
    memory().clear();
    settings() = defaultSettings;
  }
  void trainCorpus(const Corpus& corpus) const { testing::trainCorpus(memory(), settings(), corpus); }
  template <typename Change>
  void rebuildModel(Change&& change) const {
    testing::rebuildModel(memory(), std::forward<Change>(change));
  }

  // Sends the menu command as a click on the item would.
  void choose(const wxString& menu, const wxString& item) {
    const int id = view().menuBar().FindMenuItem(menu, item);
    ASSERT_NE(id, wxNOT_FOUND) << menu << " > " << item;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }

  // Clicks the check item `menu` > `item`: the toolkit turns its check
  // over, then sends the command.
  void toggle(const wxString& menu, const wxString& item) {
    wxMenuItem* checkItem = view().menuBar().FindItem(view().menuBar().FindMenuItem(menu, item));
    ASSERT_NE(checkItem, nullptr) << menu << " > " << item;
    checkItem->Check(!checkItem->IsChecked());
    choose(menu, item);
  }

  // Chooses `menu` > `item` and runs `work` on the modal Dialog it opens,
  // once the dialog's modal loop runs; a dialog that `work` leaves open is
  // cancelled. Fails the test when no such dialog opens.
  template <typename Dialog>
  void withModalDialog(const wxString& menu, const wxString& item, const std::function<void(Dialog&)>& work) {
    bool worked = false;
    wxTheApp->CallAfter([&] {
      Dialog* dialog = openModal<Dialog>();
      ASSERT_NE(dialog, nullptr) << menu << " > " << item << " shows no modal dialog";
      work(*dialog);
      worked = true;
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    choose(menu, item);
    EXPECT_TRUE(worked) << menu << " > " << item;
  }

  // Waits for the message box that ends the current training run.
  void waitForRunEnd() {
    ASSERT_TRUE(pumpUntil([this] {
      for (const Told& entry : prompts.told)
        if (entry.text.StartsWith("Training Complete!") || entry.text.StartsWith("Training Stopped!")) return true;
      return false;
    })) << "the training run did not end";
    // Anything still queued must not finish the run a second time.
    settle();
  }

  // The strip of the side panel between the robot and the info panel,
  // where the gauge is drawn while it is shown.
  wxRect gaugeStrip() const {
    const wxRect side = view().sidePanel().GetScreenRect();
    const int top = view().robotPicture(0).GetScreenRect().GetBottom() + 1;
    const int bottom = view().infoPanel().GetScreenPosition().y - 1;
    return wxRect(side.x, top, side.width, bottom - top + 1);
  }

  std::vector<wxString> toldTexts() const {
    std::vector<wxString> texts;
    for (const Told& entry : prompts.told) texts.push_back(entry.text);
    return texts;
  }

  ScriptedPrompts prompts;
  frameMain* frame = nullptr;
  RandomSources random;
};

}  // namespace corvane::testing
