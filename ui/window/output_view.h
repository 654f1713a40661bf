// The output area and, under it while Show Where Words Came From is on, the
// view of where its words came from: the text coloured by context order, a
// legend, and the longest corpus run of the passage pointed at or selected,
// marked in the text. Also the output area's colours, which the Style menu
// sets and the window remembers.
//
// Contract
// - Built, used and destroyed on the user-interface thread only; reads the
//   session's memory and corpus, so not during a training run (the window
//   keeps Generate off then).
// - Generated passages are written with write(); text the user types or
//   deletes moves the passages after it, and text cut into loses its
//   origins.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "ui/window/remembered_state.h"
#include "ui/window/word_origins.h"

class wxPanel;
class wxRichTextCtrl;
class wxSizer;
class wxStaticText;
class wxWindow;

namespace corvane {
class CorpusIndex;
class ModelSession;
struct GeneratedText;
}  // namespace corvane

namespace corvane::ui {

class WindowShell;

class OutputView {
 public:
  // Adds the output area to `outputRow` of `parent` and the origins panel
  // under the row to `column`. `coloursChanged` is called whenever the text
  // or background colour changes (the growth chart follows them).
  OutputView(WindowShell& shell, ModelSession& session, wxWindow* parent, wxSizer* outputRow, wxSizer* column,
             std::function<void()> coloursChanged);
  ~OutputView();

  // Writes `result`'s text as one indented paragraph at the insertion
  // point, breaking the line first when the caret stands after text on
  // it, and keeps where each of its words came from.
  void write(const GeneratedText& result);

  // The index of the loaded corpus, built at first need and kept until the
  // corpus changes; nullptr without a corpus or when it cannot be built
  // (told once, until the corpus changes).
  const CorpusIndex* corpusIndex();
  // The corpus changed: the index and every copied run measured go.
  void forgetCorpusIndex();

  // The generated passage the caret at `caret` stands in, or at the end
  // of (also after the paragraph break written after it): the passage's
  // text from its start up to the caret or its end. Nothing elsewhere, and
  // in a passage the user has typed into.
  std::optional<TextRange> generatedTextBefore(long caret) const;

  bool originsShown() const { return originsShown_; }
  void showOrigins(bool shown);
  // The pointer rests at `position` of the output area: the passage there,
  // or else the one the selection lies in, shows its copied run.
  void showCopiedRunAt(long position);

  // Text Color... and Background Color...: the colour chosen stays; the
  // other one gives way when the text would not show on the background,
  // and the user is told.
  void chooseTextColour();
  void chooseBackgroundColour();

  wxColour textColour() const;
  wxColour backgroundColour() const;
  // Recolours the text there and what is written later.
  void setTextColour(const wxColour& colour);
  // Text Color...: the text written back plain (without the paragraphs'
  // indents) in `colour`.
  void rewriteInColour(const wxColour& colour);
  void setBackground(const wxColour& colour);
  // The colours chosen with the Style menu, for remembering.
  const OutputColours& chosenColours() const { return chosenColours_; }

  wxRichTextCtrl& control() const { return *output_; }
  wxPanel& originsPanel() const { return *originsPanel_; }
  wxStaticText& copiedRunLabel() const { return *copiedRun_; }
  const std::vector<wxStaticText*>& legendEntries() const { return orderBuckets_; }

 private:
  bool caretFollowsTextOnItsLine() const;
  void buildOriginsPanel(wxWindow* parent);
  void bindOriginEvents();
  // The colour later text is written in, without recolouring what is there.
  void writeInTextColour(const wxColour& colour);
  // Gives all text `colour`, keeping its paragraphs.
  void paintText(const wxColour& colour);
  // Colours the text by context order from origins_.spans[firstSpan] on,
  // or all of it plain when the view is off, and the legend to match the
  // background.
  void paintOrigins(std::size_t firstSpan = 0);
  // Shows the copied run of `passage` and marks its tokens in the text;
  // nullptr takes the mark away and keeps the label.
  void showCopiedRunOf(ShownPassage* passage);
  // The passage the selection starts in, or nullptr.
  ShownPassage* selectedPassage();
  // Marks `range` as the copied run pointed at, taking the mark off the one
  // marked before; nothing only takes it off.
  void markCopiedRun(std::optional<TextRange> range);
  // Gives the characters of `range` the mark's background, or takes it.
  void styleMark(const TextRange& range, bool marked);

  WindowShell& shell_;
  ModelSession& session_;
  std::function<void()> coloursChanged_;
  wxRichTextCtrl* output_ = nullptr;
  wxPanel* originsPanel_ = nullptr;
  wxStaticText* orderLegend_ = nullptr;
  std::vector<wxStaticText*> orderBuckets_;
  wxStaticText* copiedRun_ = nullptr;
  OutputColours chosenColours_;
  std::unique_ptr<CorpusIndex> corpusIndex_;
  bool corpusIndexFailed_ = false;
  TextOrigins origins_;
  bool originsShown_ = false;
  // The copied run marked in the text: a background the text's characters
  // carry only while it is pointed at or selected.
  std::optional<TextRange> markedRun_;
};

}  // namespace corvane::ui
