// The soak walk's answers to the window's message boxes, questions, file
// choosers and colour chooser: drawn from the walk's random source, and
// written down, so that the checks can tell what the window said after
// each file it was given.
#pragma once

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "soak_files.h"
#include "ui/dialogs/prompts.h"

namespace corvane::soak {

// What a file handed to the window is for; each has its own success and
// failure messages.
enum class Purpose { LoadCorpus, LoadMemory, SaveMemory, Export };
const char* purposeName(Purpose purpose);

// The figures that a memory file keeps and must give back.
struct ModelFigures {
  std::u16string name;
  std::size_t neurons = 0, vocabulary = 0, excluded = 0;
  Statistics statistics;
  bool operator==(const ModelFigures& other) const;
};
ModelFigures figuresOf(const Memory& m);
std::string describe(const ModelFigures& figures);

// The window's result message for a file of `purpose`, if `text` is one.
enum class Result { None, Success, Failure };
struct ResultMessage {
  Purpose purpose;
  Result result;
};
std::optional<ResultMessage> resultMessage(const wxString& text);

struct PromptEvent {
  enum class Kind { Chose, Told, Asked } kind;
  // Chose: the file, or nothing when the chooser was cancelled.
  Purpose purpose = Purpose::LoadCorpus;
  std::optional<FileChoice> file = {};
  // Told and Asked.
  wxString text = {}, caption = {};
  wxString answer = {};  // Asked
  // Told after a memory loaded or saved: the memory's figures then.
  std::optional<ModelFigures> figures = {};
};

class SoakPrompts : public ui::Prompts {
 public:
  SoakPrompts(std::mt19937_64& random, const Fixtures& files, const std::vector<FileChoice>& savedMemories)
      : random_(random), files_(files), savedMemories_(savedMemories) {}

  // The memory of the window that asks and tells from now on: a success
  // message about a memory file records its figures.
  void follow(const Memory& memory) { memory_ = &memory; }

  // What was said and chosen since the last take.
  std::vector<PromptEvent> takeEvents() { return std::exchange(events_, {}); }
  // A file handed over another way (a drop, a recent file), as if chosen.
  void noteChosen(Purpose purpose, const FileChoice& file) {
    events_.push_back({.kind = PromptEvent::Kind::Chose, .purpose = purpose, .file = file});
  }
  // Answers given in place of drawn ones, by label, in order.
  std::deque<wxString> forcedAnswers;
  // Chooser answers in place of drawn ones: nothing is Cancel.
  std::deque<std::optional<FileChoice>> forcedPaths;

  void tell(const wxString& text, const wxString& caption) override;
  std::size_t ask(wxWindow* parent, const wxString& text, const wxString& caption,
                  const std::vector<wxString>& answers) override;
  std::optional<wxString> choosePath(wxWindow* parent, const ui::FileRequest& request) override;
  std::optional<wxColour> chooseColour(wxWindow* parent, const wxColourData& data) override;
  bool openDocument(const wxString& path) override;

 private:
  std::size_t below(std::size_t count) { return static_cast<std::size_t>(random_() % count); }

  std::mt19937_64& random_;
  const Fixtures& files_;
  const std::vector<FileChoice>& savedMemories_;
  std::vector<PromptEvent> events_;
  const Memory* memory_ = nullptr;
};

}  // namespace corvane::soak
