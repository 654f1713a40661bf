// Generate, the status the robot's animation leaves after it, and Export.
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/drafts.h"
#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/word_lookup.h"
#include "persistence/text_export.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/robot_animation.h"
#include "ui/widgets/wx_text.h"

namespace {

// The word fields the engine reads: the target only with a topic.
std::vector<corvane::WordMatch> wordsUsed(const corvane::WordMatch& topic, const corvane::WordMatch& target) {
  if (topic.kind == corvane::WordMatch::Kind::Empty) return {};
  return {topic, target};
}

// What an unknown word may have been meant as.
wxString closestWordsText(const corvane::Memory& memory, const corvane::WordMatch& word) {
  const std::vector<std::u16string> closest = corvane::closestWords(memory, word.typed);
  const wxString typed = "\"" + corvane::ui::toWx(word.typed) + "\"";
  if (closest.empty()) return "\n\n No known word is close to " + typed + ".";
  return "\n\n Known words closest to " + typed + ": " + corvane::ui::toWx(corvane::quotedWords(closest));
}

// By corvane::UnknownWords, from Topic (1) on.
const char* const kUnknownWordsTexts[] = {
    "Topic Word: Unknown! Please check spelling or try a different word",
    "Target Word: Unkown! Please check spelling or try a different word",
    "Both Topic and Target words are unknown! Please check spelling or try different words"};

// Why nothing was written: which words are unknown, with the closest known
// words to each, or that a search found no link at all.
wxString nothingWrittenText(const corvane::Memory& memory, const corvane::GeneratedText& result,
                            const std::vector<corvane::WordMatch>& words) {
  using corvane::ui::toWx;
  if (!result.unknownWord() && result.mode == corvane::GenerationMode::Linking)
    return "Topic Word: " + toWx(words.at(0).token) + " --->  Target Word: " + toWx(words.at(1).token) +
           "\n\n No link from the topic to the target was found.";
  wxString text = kUnknownWordsTexts[static_cast<std::size_t>(result.unknown) - 1];
  for (const corvane::WordMatch& word : words)
    if (word.kind == corvane::WordMatch::Kind::Unknown) text += closestWordsText(memory, word);
  return text;
}

// The forms taken in place of what was typed, for the status label, which
// has room for little more than a word: using "God" and "light:".
wxString formsTakenText(const std::vector<corvane::WordMatch>& words) {
  wxString text;
  for (const corvane::WordMatch& word : words)
    if (word.kind == corvane::WordMatch::Kind::OtherForm)
      text += (text.empty() ? "using \"" : " and \"") + corvane::ui::toWx(word.token) + "\"";
  return text;
}

}  // namespace

void frameMain::generate() {
  using namespace corvane;
  if (memory().neurons.size() < 2) {
    prompts_.tell(
        " Please go to Menubar->Memory \n\n Do one of the following:\n 1- Load a trained Model\n 2- Train on a Text File",
        "Model is not trained!");
    return;
  }
  robot_->startGenerating();

  const WordMatch topic = resolveWord(memory(), ui::toU16(widgets_.topic->GetValue()));
  const WordMatch target = resolveWord(memory(), ui::toU16(widgets_.target->GetValue()));
  // Copied runs are measured here only to keep to the limit; the origin
  // view measures a passage when it is pointed at, which costs nothing for
  // the many passages of a link search nobody looks at.
  const bool limited = settings().maxCopiedRun != kNoCopyLimit;
  const CorpusIndex* index = limited ? output_->corpusIndex() : nullptr;
  const int drafts = settings().draftsPerGenerate;
  const GeneratedText result =
      generateBestOf(memory(), random_, settings(), topic.token, target.token,
                     GenerationOptions{.adventurous = settings().adventurous, .orders = true, .corpus = index}, drafts,
                     drafts > 1 ? &draftScorer() : nullptr)
          .text;
  output_->write(result);
  formsTaken_ = formsTakenText(wordsUsed(topic, target));
  if (limited && index == nullptr) tellLimitUnchecked();
  if (result.copyLimitUnmet)
    tellCopyLimitUnmet(result);
  else if (result.text.empty())
    prompts_.tell(nothingWrittenText(memory(), result, wordsUsed(topic, target)), "Message");
}

const corvane::TextScorer& frameMain::draftScorer() {
  // Reading the whole memory takes a moment on a large one: once per model.
  if (!draftScorer_) draftScorer_.emplace(corvane::draftScorer(memory()));
  return *draftScorer_;
}

void frameMain::tellCopyLimitUnmet(const corvane::GeneratedText& result) {
  const wxString tried = result.mode == corvane::GenerationMode::Linking ? wxString::Format("all %zu linked passages found", result.drawn)
                                 : wxString::Format("all %zu walks drawn", result.drawn);
  prompts_.tell(
      wxString::Format(" No text was kept within %d copied tokens: %s copied longer runs of the corpus (the "
                       "shortest %zu tokens).\n\n Raise Max. Copied Run in Memory > Settings..., or set it to 0 "
                       "for no limit.",
                       settings().maxCopiedRun, tried, result.shortestRefusedRun),
      "Message");
}

// The status says so after every such Generate; the box only the first time.
void frameMain::tellLimitUnchecked() {
  formsTaken_ = formsTaken_.empty() ? wxString("limit unchecked") : formsTaken_ + ", limit unchecked";
  if (toldLimitUnchecked_) return;
  toldLimitUnchecked_ = true;
  prompts_.tell(
      wxString::Format(" Max. Copied Run is %d tokens, but no corpus is loaded to check the text against, so it "
                       "was written without that limit.\n\n Load the corpus the memory learned from (Data > Load "
                       "Data...) to keep to it.",
                       settings().maxCopiedRun),
      "Message");
}

void frameMain::OnAnimationTimer(wxTimerEvent&) {
  if (robot_->tick()) {
    showStatusText("generating...");
    return;
  }
  // Where a field's word was known in another form only, the status says
  // which form was used until the next command.
  showStatusText(formsTaken_.empty() ? wxString("idle") : formsTaken_);
}

void frameMain::exportText() {
  using namespace corvane;
  // A file given nothing but a line end would be a failure told as success.
  if (output_->control().GetValue().Strip(wxString::both).empty()) {
    prompts_.tell("Nothing to Export! The output area holds no text.", "Message");
    return;
  }
  const std::optional<wxString> path = recent_.choose(ui::kSaveTextFile);
  if (!path) {
    prompts_.tell("File Not Exported!", "Message");
    return;
  }
  try {
    appendExportLine(ui::nativePath(*path), output_->control().GetValue().utf8_string());
  } catch (const ExportError& error) {
    const wxString reason = ui::errorReason(error);
    prompts_.tell(error.opened() ? " The text could not be written; the file is unchanged.\n\n " + reason
                                      : "Couldn't Create the Export File!\n\n " + reason,
                       "Message");
    return;
  }
  prompts_.tell("Text Exported Successfully", "Message");
}
