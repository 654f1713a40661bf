#include "ui/window/generate_commands.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>

#include "engine/drafts.h"
#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/model_session.h"
#include "engine/word_lookup.h"
#include "persistence/text_export.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/robot_animation.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/output_view.h"
#include "ui/window/recent_files.h"
#include "ui/window/window_shell.h"

namespace corvane::ui {

namespace {

// The word fields the engine reads: the target only with a topic.
std::vector<WordMatch> wordsUsed(const WordMatch& topic, const WordMatch& target) {
  if (topic.kind == WordMatch::Kind::Empty) return {};
  return {topic, target};
}

// What an unknown word may have been meant as.
wxString closestWordsText(const Memory& memory, const WordMatch& word) {
  const std::vector<std::u16string> closest = closestWords(memory, word.typed);
  const wxString typed = "\"" + toWx(word.typed) + "\"";
  if (closest.empty()) return "\n\n No known word is close to " + typed + ".";
  return "\n\n Known words closest to " + typed + ": " + toWx(quotedWords(closest));
}

// By UnknownWords, from Topic (1) on.
const char* const kUnknownWordsTexts[] = {
    "Topic Word: Unknown! Please check spelling or try a different word",
    "Target Word: Unkown! Please check spelling or try a different word",
    "Both Topic and Target words are unknown! Please check spelling or try different words"};

// Why nothing was written: which words are unknown, with the closest known
// words to each, or that a search found no link at all.
wxString nothingWrittenText(const Memory& memory, const GeneratedText& result,
                            const std::vector<WordMatch>& words) {
  if (!result.unknownWord() && result.mode == GenerationMode::Linking)
    return "Topic Word: " + toWx(words.at(0).token) + " --->  Target Word: " + toWx(words.at(1).token) +
           "\n\n No link from the topic to the target was found.";
  wxString text = kUnknownWordsTexts[static_cast<std::size_t>(result.unknown) - 1];
  for (const WordMatch& word : words)
    if (word.kind == WordMatch::Kind::Unknown) text += closestWordsText(memory, word);
  return text;
}

// The forms taken in place of what was typed, for the status label, which
// has room for little more than a word: using "God" and "light:".
wxString formsTakenText(const std::vector<WordMatch>& words) {
  wxString text;
  for (const WordMatch& word : words)
    if (word.kind == WordMatch::Kind::OtherForm)
      text += (text.empty() ? "using \"" : " and \"") + toWx(word.token) + "\"";
  return text;
}

}  // namespace

GenerateCommands::GenerateCommands(WindowShell& shell, ModelSession& session, RandomSources& random,
                                   const GenerateParts& parts)
    : shell_(shell),
      session_(session),
      random_(random),
      output_(parts.output),
      robot_(parts.robot),
      recent_(parts.recent),
      topic_(parts.topic),
      target_(parts.target) {}

void GenerateCommands::generate() {
  if (!session_.memory().trained()) {
    shell_.prompts().tell(
        " Please go to Menubar->Memory \n\n Do one of the following:\n 1- Load a trained Model\n 2- Train on a Text File",
        "Model is not trained!");
    return;
  }
  robot_.startGenerating();

  const WordMatch topic = resolveWord(session_.memory(), toU16(topic_.GetValue()));
  const WordMatch target = resolveWord(session_.memory(), toU16(target_.GetValue()));
  // Copied runs are measured here only to keep to the limit; the origin
  // view measures a passage when it is pointed at, which costs nothing for
  // the many passages of a link search nobody looks at.
  const bool limited = session_.settings().maxCopiedRun != kNoCopyLimit;
  const CorpusIndex* index = limited ? output_.corpusIndex() : nullptr;
  const int drafts = session_.settings().draftsPerGenerate;
  const GeneratedText result =
      generateBestOf(session_.memory(), random_, session_.settings(), topic.token, target.token,
                     GenerationOptions{.adventurous = session_.settings().adventurous, .orders = true, .corpus = index}, drafts,
                     drafts > 1 ? &draftScorer() : nullptr)
          .text;
  output_.write(result);
  formsTaken_ = formsTakenText(wordsUsed(topic, target));
  if (limited && index == nullptr) tellLimitUnchecked();
  if (result.copyLimitUnmet)
    tellCopyLimitUnmet(result);
  else if (result.text.empty())
    shell_.prompts().tell(nothingWrittenText(session_.memory(), result, wordsUsed(topic, target)), "Message");
}

const TextScorer& GenerateCommands::draftScorer() {
  // Reading the whole memory takes a moment on a large one: once per model.
  if (!draftScorer_) draftScorer_.emplace(corvane::draftScorer(session_.memory()));
  return *draftScorer_;
}

void GenerateCommands::tellCopyLimitUnmet(const GeneratedText& result) {
  const wxString tried = result.mode == GenerationMode::Linking ? wxString::Format("all %zu linked passages found", result.drawn)
                                 : wxString::Format("all %zu walks drawn", result.drawn);
  shell_.prompts().tell(
      wxString::Format(" No text was kept within %d copied tokens: %s copied longer runs of the corpus (the "
                       "shortest %zu tokens).\n\n Raise Max. Copied Run in Memory > Settings..., or set it to 0 "
                       "for no limit.",
                       session_.settings().maxCopiedRun, tried, result.shortestRefusedRun),
      "Message");
}

// The status says so after every such Generate; the box only the first time.
void GenerateCommands::tellLimitUnchecked() {
  formsTaken_ = formsTaken_.empty() ? wxString("limit unchecked") : formsTaken_ + ", limit unchecked";
  if (toldLimitUnchecked_) return;
  toldLimitUnchecked_ = true;
  shell_.prompts().tell(
      wxString::Format(" Max. Copied Run is %d tokens, but no corpus is loaded to check the text against, so it "
                       "was written without that limit.\n\n Load the corpus the memory learned from (Data > Load "
                       "Data...) to keep to it.",
                       session_.settings().maxCopiedRun),
      "Message");
}

void GenerateCommands::animationTick() {
  if (robot_.tick()) {
    shell_.showStatusText("generating...");
    return;
  }
  // Where a field's word was known in another form only, the status says
  // which form was used until the next command.
  shell_.showStatusText(formsTaken_.empty() ? wxString("idle") : formsTaken_);
}

void GenerateCommands::exportText() {
  // A file given nothing but a line end would be a failure told as success.
  if (output_.control().GetValue().Strip(wxString::both).empty()) {
    shell_.prompts().tell("Nothing to Export! The output area holds no text.", "Message");
    return;
  }
  const std::optional<wxString> path = recent_.choose(kSaveTextFile);
  if (!path) {
    shell_.prompts().tell("File Not Exported!", "Message");
    return;
  }
  try {
    appendExportLine(nativePath(*path), output_.control().GetValue().utf8_string());
  } catch (const ExportError& error) {
    const wxString reason = errorReason(error);
    shell_.prompts().tell(error.opened() ? " The text could not be written; the file is unchanged.\n\n " + reason
                                      : "Couldn't Create the Export File!\n\n " + reason,
                       "Message");
    return;
  }
  shell_.prompts().tell("Text Exported Successfully", "Message");
}

}  // namespace corvane::ui
