/*
 * Answers the window's boxes and choosers at once, without showing them, and appends what was said
 * or chosen to one list of events. An answer comes from a forced queue if something waits there,
 * otherwise from the random generator shared with the walk; the number and order of draws is
 * therefore part of what a seed reproduces. The list keeps the order of events, so a file chosen
 * stands before the message about it, and takeEvents() empties it for the next step.
 */
#include "soak_prompts.h"

#include <utility>

#include "ui/widgets/wx_text.h"

namespace corvane::soak {

namespace {

// Only the start is compared, because the window's texts go on with details; the leading spaces in
// some entries belong to the match. A purpose may have several entries. The first match decides,
// so no entry may be the beginning of a later one with another meaning.
struct KnownResult {
  Purpose purpose;
  Result result;
  const char* start;  // what the message text starts with
};

// The window's words for each outcome (load_data.cpp, memory_commands.cpp,
// generate_commands.cpp).
const KnownResult kResults[] = {
    {Purpose::LoadCorpus, Result::Success, "Data Loaded Successfully!"},
    {Purpose::LoadCorpus, Result::Failure, "Couldn't Open Load the File!"},
    {Purpose::LoadMemory, Result::Success, " You can now Generate text"},
    {Purpose::LoadMemory, Result::Failure, " The memory file could not be loaded"},
    {Purpose::SaveMemory, Result::Success, " Memory Saving is Successful"},
    {Purpose::SaveMemory, Result::Failure, " The memory could not be saved"},
    {Purpose::Export, Result::Success, "Text Exported Successfully"},
    {Purpose::Export, Result::Failure, "Couldn't Create the Export File!"},
    {Purpose::Export, Result::Failure, " The text could not be written"},
};

}  // namespace

const char* purposeName(Purpose purpose) {
  switch (purpose) {
    case Purpose::LoadCorpus:
      return "corpus load";
    case Purpose::LoadMemory:
      return "memory load";
    case Purpose::SaveMemory:
      return "memory save";
    case Purpose::Export:
      return "export";
  }
  // Reached only by a value outside the enumeration. With no default label, compilers can warn
  // when a new purpose lacks its case.
  return "?";
}

// The averages are compared without tolerance: a memory that was saved and loaded must give back
// exactly the same values.
bool ModelFigures::operator==(const ModelFigures& other) const {
  const Statistics &a = statistics, &b = other.statistics;
  return name == other.name && neurons == other.neurons && vocabulary == other.vocabulary &&
         excluded == other.excluded && a.neuronCount == b.neuronCount && a.linkCount == b.linkCount &&
         a.orderSum == b.orderSum && a.activationSum == b.activationSum && a.maxOrder == b.maxOrder &&
         a.avgConnection == b.avgConnection && a.avgOrder == b.avgOrder && a.avgActivation == b.avgActivation;
}

// Copies everything out, so the figures can still be compared after the memory has changed or
// gone.
ModelFigures figuresOf(const Memory& m) {
  return {.name = m.name(),
          .neurons = m.neurons.size(),
          .vocabulary = m.vocabulary.size(),
          .excluded = m.excludedIds.size(),
          .statistics = m.statistics()};
}

// Shows less than operator== compares: the excluded count, the statistics' neuron count and the
// averages are left out. Two unequal figures can therefore read the same.
std::string describe(const ModelFigures& f) {
  const Statistics& s = f.statistics;
  return "\"" + ui::toWx(f.name).utf8_string() + "\": " + std::to_string(f.neurons) + " records, " +
         std::to_string(f.vocabulary) + " words, " + std::to_string(s.linkCount) + " links, order sum " +
         std::to_string(s.orderSum) + ", activation sum " + std::to_string(s.activationSum) + ", max order " +
         std::to_string(s.maxOrder);
}

// Gives nothing for a text that reports no file's outcome; Result::None is never returned.
std::optional<ResultMessage> resultMessage(const wxString& text) {
  for (const KnownResult& known : kResults)
    if (text.StartsWith(known.start)) return ResultMessage{known.purpose, known.result};
  return std::nullopt;
}

// Makes no draw, so an extra message does not shift the later random choices.
void SoakPrompts::tell(const wxString& text, const wxString& caption) {
  PromptEvent event{.kind = PromptEvent::Kind::Told, .text = text, .caption = caption};
  // Taken at once: what the window holds when it says a memory loaded or
  // saved is what the file holds.
  if (const auto result = resultMessage(text);
      result && result->result == Result::Success &&
      (result->purpose == Purpose::LoadMemory || result->purpose == Purpose::SaveMemory) && memory_ != nullptr)
    event.figures = figuresOf(*memory_);
  events_.push_back(std::move(event));
}

std::size_t SoakPrompts::ask(wxWindow*, const wxString& text, const wxString& caption,
                             const std::vector<wxString>& answers) {
  // The last answer is also what Escape and the close button give.
  std::size_t chosen = below(answers.size());
  // The draw above is made even when an answer is forced. A forced label that matches none of the
  // answers is used up all the same, and the drawn answer stands. With Yes, No, Cancel and "No"
  // forced, chosen becomes 1.
  if (!forcedAnswers.empty()) {
    for (std::size_t k = 0; k < answers.size(); ++k)
      if (answers[k] == forcedAnswers.front()) chosen = k;
    forcedAnswers.pop_front();
  }
  events_.push_back({.kind = PromptEvent::Kind::Asked, .text = text, .caption = caption, .answer = answers[chosen]});
  return chosen;
}

// Any request name but the three tested counts as an export.
std::optional<wxString> SoakPrompts::choosePath(wxWindow*, const ui::FileRequest& request) {
  const std::string name = request.name;
  const Purpose purpose = name == "load_data"    ? Purpose::LoadCorpus
                          : name == "load_model" ? Purpose::LoadMemory
                          : name == "save_model" ? Purpose::SaveMemory
                                                 : Purpose::Export;
  std::optional<FileChoice> chosen;
  // A forced entry that holds nothing is a Cancel. Unlike in ask(), a forced path takes no draw.
  if (!forcedPaths.empty()) {
    chosen = forcedPaths.front();
    forcedPaths.pop_front();
  } else if (below(8) != 0) {  // one chooser in eight is cancelled
    std::vector<FileChoice> offered;
    switch (purpose) {
      case Purpose::LoadCorpus:
        offered = files_.corpora();
        break;
      case Purpose::LoadMemory:
        offered = files_.memories();
        // savedMemories_ refers to the walk's own list, so a memory saved in one step is on offer
        // in the next.
        offered.insert(offered.end(), savedMemories_.begin(), savedMemories_.end());
        break;
      case Purpose::SaveMemory:
        offered = files_.memoryTargets();
        break;
      case Purpose::Export:
        offered = files_.exportTargets();
        break;
    }
    chosen = offered[below(offered.size())];
  }
  // Noted for a cancelled chooser too, with no file, so the checks can tell that from a chooser
  // that never opened.
  events_.push_back({.kind = PromptEvent::Kind::Chose, .purpose = purpose, .file = chosen});
  if (!chosen) return std::nullopt;
  // Converted as UTF-8 whatever the locale, so the non-ASCII targets keep their names.
  return wxString::FromUTF8(chosen->path.string());
}

std::optional<wxColour> SoakPrompts::chooseColour(wxWindow*, const wxColourData&) {
  static const wxColour kColours[] = {*wxBLACK,
                                      *wxWHITE,
                                      wxColour(128, 128, 128),
                                      wxColour(200, 0, 0),
                                      wxColour(0, 0, 90),
                                      wxColour(250, 250, 200),
                                      wxColour(30, 30, 30),
                                      wxColour(16, 16, 16)};
  // Draws 0 to 9: 0 to 7 pick a colour, 8 and 9 cancel.
  const std::size_t pick = below(std::size(kColours) + 2);
  if (pick >= std::size(kColours)) return std::nullopt;  // Cancel
  return kColours[pick];
}

// Opens nothing and notes no event; the result is an even draw.
bool SoakPrompts::openDocument(const wxString&) { return below(2) == 0; }

}  // namespace corvane::soak
