#include "ui/window/output_view.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "engine/corpus_index.h"
#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/model_session.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/accessible_name.h"
#include "ui/widgets/output_area.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/style_help_commands.h"
#include "ui/window/window_shell.h"

namespace corvane::ui {

namespace {

constexpr int kParagraphIndent = 60;  // tenths of a millimetre

}  // namespace

OutputView::OutputView(WindowShell& shell, ModelSession& session, wxWindow* parent, wxSizer* outputRow,
                       wxSizer* column, std::function<void()> coloursChanged)
    : shell_(shell), session_(session), coloursChanged_(std::move(coloursChanged)) {
  output_ = new OutputArea(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxRE_MULTILINE | wxRE_CENTRE_CARET | wxTE_WORDWRAP);
  output_->SetForegroundColour(roleColour(wxSYS_COLOUR_BACKGROUND));
  output_->SetBackgroundColour(roleColour(wxSYS_COLOUR_WINDOW));
  // The face name is a file name that no system knows; font matching then
  // picks the platform's default face, which is what the window shows.
  output_->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                          "Assets/verdana.ttf"));
  outputRow->Add(output_, 1, wxEXPAND | wxALL, 0);
  buildOriginsPanel(parent);
  column->Add(originsPanel_, 0, wxEXPAND);
  bindOriginEvents();
}

OutputView::~OutputView() = default;

void OutputView::write(const GeneratedText& result) {
  // Glued onto a line the user typed, the text would be no paragraph of
  // its own; the break goes before the indent, which is the new text's.
  if (caretFollowsTextOnItsLine()) output_->Newline();
  const long start = output_->GetInsertionPoint();
  output_->BeginLeftIndent(kParagraphIndent);
  output_->WriteText(toWx(result.text));
  output_->Newline();
  output_->EndLeftIndent();
  // The new paragraph may lie below the visible part: bring it into view.
  output_->ShowPosition(output_->GetInsertionPoint());
  const std::size_t paintedSpans = origins_.spans.size();
  origins_.add(session_.memory(), result, start);
  if (originsShown_) paintOrigins(paintedSpans);
}

bool OutputView::caretFollowsTextOnItsLine() const {
  const long caret = output_->GetInsertionPoint();
  if (caret == 0) return false;
  const wxString before = output_->GetRange(caret - 1, caret);
  return !before.empty() && before[0] != '\n' && before[0] != wxRichTextLineBreakChar;
}

std::optional<TextRange> OutputView::generatedTextBefore(long caret) const {
  for (const ShownPassage& passage : origins_.passages) {
    if (caret > passage.start && caret <= passage.end) return TextRange{passage.start, caret};
    if (caret == passage.end + 1 && output_->GetRange(passage.end, caret) == "\n")
      return TextRange{passage.start, passage.end};
  }
  return std::nullopt;
}

wxColour OutputView::textColour() const {
  // Text Color sets the default style's colour; before that the control's
  // own colour is the text colour.
  const wxColour styled = output_->GetDefaultStyleEx().GetTextColour();
  return styled.IsOk() ? styled : output_->GetForegroundColour();
}

wxColour OutputView::backgroundColour() const { return output_->GetBackgroundColour(); }

void OutputView::setTextColour(const wxColour& colour) {
  // The text there is recoloured in place, keeping its paragraphs' indents.
  paintText(colour);
  writeInTextColour(colour);
  if (originsShown_) paintOrigins();
}

void OutputView::writeInTextColour(const wxColour& colour) {
  // What is written later takes the default style's colour.
  wxRichTextAttr style;
  style.SetTextColour(colour);
  // Set after the text's style, which may reset it.
  output_->SetDefaultStyle(style);
  output_->Refresh();
  chosenColours_.text = colour;
  coloursChanged_();
}

void OutputView::paintText(const wxColour& colour) {
  wxRichTextAttr style;
  style.SetTextColour(colour);
  if (!output_->IsEmpty())
    output_->SetStyleEx(wxRichTextRange(0, output_->GetLastPosition()), style, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  output_->Refresh();
}

void OutputView::rewriteInColour(const wxColour& colour) {
  // Written back in the new colour, the text is coloured once (a long
  // coloured text takes seconds to style).
  writeInTextColour(colour);
  const wxString text = output_->GetValue();
  // The same characters come back, at the same positions.
  const TextOrigins origins = origins_;
  output_->Clear();
  // Writing nothing would still start a paragraph.
  if (!text.empty()) output_->WriteText(text);
  origins_ = origins;
  if (originsShown_) paintOrigins();
  output_->Refresh();
}

void OutputView::chooseTextColour() {
  const std::optional<wxColour> colour = shell_.prompts().chooseColour(&shell_.dialogParent(), greyScaleColourData());
  if (!colour) return;
  // The command has always written the text back plain, dropping the
  // generated paragraphs' indents.
  rewriteInColour(*colour);
  if (readableOn(backgroundColour(), *colour) != *colour) {
    setBackground(readableOn(*colour, backgroundColour()));
    shell_.prompts().tell(unreadableColoursText("background", isDark(*colour) ? "light" : "dark"), "Message");
  }
  shell_.rememberedStateChanged();
}

void OutputView::chooseBackgroundColour() {
  const std::optional<wxColour> colour = shell_.prompts().chooseColour(&shell_.dialogParent(), greyScaleColourData());
  if (!colour) return;
  setBackground(*colour);
  const wxColour text = textColour();
  if (readableOn(*colour, text) != text) {
    setTextColour(readableOn(*colour, text));
    shell_.prompts().tell(unreadableColoursText("text", isDark(*colour) ? "light" : "dark"), "Message");
  }
  shell_.rememberedStateChanged();
}

void OutputView::setBackground(const wxColour& colour) {
  output_->SetBackgroundColour(colour);
  output_->Refresh();
  chosenColours_.background = colour;
  coloursChanged_();
  paintOrigins();  // the palette follows the background
}

void OutputView::buildOriginsPanel(wxWindow* parent) {
  originsPanel_ = new wxPanel(parent, wxID_ANY);
  setAccessibleName(originsPanel_, "Where words came from");
  auto* legend = new wxBoxSizer(wxHORIZONTAL);
  orderLegend_ = new wxStaticText(originsPanel_, wxID_ANY, "Context order:");
  orderLegend_->SetToolTip(
      "How many tokens before each word the memory continued from when it chose the word: 0 for the topic or "
      "start word; the longer the context, the more likely the text repeats the corpus");
  legend->Add(orderLegend_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  for (const OrderBucket& bucket : kOrderBuckets) {
    auto* entry = new wxStaticText(originsPanel_, wxID_ANY, bucket.label);
    entry->SetFont(entry->GetFont().Bold());
    setAccessibleName(entry, bucket.spoken);
    orderBuckets_.push_back(entry);
    legend->Add(entry, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(legend, 0, wxLEFT | wxRIGHT | wxTOP, 4);
  // Ellipsized, so that a long excerpt never widens the window.
  copiedRun_ = new wxStaticText(originsPanel_, wxID_ANY, kPointAtPassageText, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
  copiedRun_->SetMinSize(wxSize(100, -1));
  column->Add(copiedRun_, 0, wxEXPAND | wxALL, 4);
  originsPanel_->SetSizer(column);
  originsPanel_->Hide();
}

void OutputView::bindOriginEvents() {
  output_->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    if (!originsShown_) return;
    long position = 0;
    if (output_->HitTest(event.GetPosition(), &position) == wxTE_HT_ON_TEXT)
      showCopiedRunAt(position);
    else
      showCopiedRunOf(selectedPassage());
  });
  output_->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  output_->Bind(wxEVT_RICHTEXT_SELECTION_CHANGED, [this](wxRichTextEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  // What is written or typed moves the passages after it; what it cuts
  // into loses its origins.
  const auto shift = [this](long at, long length) {
    origins_.shift(at, length);
    if (markedRun_) markedRun_ = shiftedMark(*markedRun_, at, length);
  };
  output_->Bind(wxEVT_RICHTEXT_CONTENT_INSERTED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), event.GetRange().GetLength());
  });
  output_->Bind(wxEVT_RICHTEXT_CONTENT_DELETED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), -event.GetRange().GetLength());
  });
  output_->Bind(wxEVT_RICHTEXT_BUFFER_RESET, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.clear();
    markedRun_.reset();  // went with the text
    copiedRun_->SetLabelText(kPointAtPassageText);
  });
}

void OutputView::showOrigins(bool shown) {
  if (!shown) markCopiedRun(std::nullopt);
  originsShown_ = shown;
  originsPanel_->Show(shown);
  paintOrigins();
  originsPanel_->GetParent()->Layout();
}

void OutputView::paintOrigins(std::size_t firstSpan) {
  const wxColour background = output_->GetBackgroundColour();
  originsPanel_->SetBackgroundColour(background);
  orderLegend_->SetForegroundColour(textColour());
  copiedRun_->SetForegroundColour(textColour());
  const OrderPalette palette = orderPalette(background);
  for (std::size_t k = 0; k < orderBuckets_.size(); ++k) orderBuckets_[k]->SetForegroundColour(palette[k]);
  originsPanel_->Refresh();

  if (!originsShown_) {
    paintText(textColour());
    return;
  }
  output_->Freeze();
  // The control's ranges end before their last position, as spans do.
  for (std::size_t k = firstSpan; k < origins_.spans.size(); ++k) {
    const OriginSpan& span = origins_.spans[k];
    wxRichTextAttr style;
    style.SetTextColour(span.bucket ? palette[*span.bucket] : textColour());
    output_->SetStyleEx(wxRichTextRange(span.start, span.end), style, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  }
  // Styling splits the text into runs but lays none of them out: a run split
  // off carries no measured descent and would be drawn above its line until
  // something else lays the text out again. Thaw lays out what is invalid.
  if (firstSpan < origins_.spans.size())
    output_->GetBuffer().Invalidate(
        wxRichTextRange(origins_.spans[firstSpan].start, output_->GetLastPosition()));
  if (markedRun_) styleMark(*markedRun_, true);  // its colour follows the background
  output_->Thaw();
  output_->Refresh();
}

const corvane::CorpusIndex* OutputView::corpusIndex() {
  const Corpus& corpus = session_.memory().corpus();
  if (corpus.empty() || corpusIndexFailed_) return nullptr;
  if (corpusIndex_) return corpusIndex_.get();
  // A large corpus takes seconds to index.
  shell_.showStatusText("indexing...");
  shell_.repaintNow();
  auto index = std::make_unique<CorpusIndex>();
  std::optional<wxString> failure;
  try {
    index->add(corpus);
    index->build();
    corpusIndex_ = std::move(index);
  } catch (const std::exception& error) {  // too many tokens, or out of memory
    corpusIndexFailed_ = true;
    failure = " The corpus could not be indexed, so copied runs are neither checked nor shown.\n\n " +
              errorReason(error);
  }
  shell_.restoreStatus();
  if (failure) shell_.prompts().tell(*failure, "Message");
  return corpusIndex_.get();
}

void OutputView::forgetCorpusIndex() {
  corpusIndex_.reset();
  corpusIndexFailed_ = false;
  for (ShownPassage& passage : origins_.passages) passage.copy.reset();
  copiedRun_->SetLabelText(kPointAtPassageText);
  markCopiedRun(std::nullopt);
}

void OutputView::showCopiedRunAt(long position) {
  ShownPassage* passage = origins_.passageAt(position);
  showCopiedRunOf(passage != nullptr ? passage : selectedPassage());
}

ShownPassage* OutputView::selectedPassage() {
  if (!output_->HasSelection()) return nullptr;
  return origins_.passageAt(output_->GetSelectionRange().GetStart());
}

void OutputView::showCopiedRunOf(ShownPassage* passage) {
  if (passage == nullptr) {
    markCopiedRun(std::nullopt);
    return;
  }
  const CorpusIndex* index = corpusIndex();
  if (index == nullptr) {
    copiedRun_->SetLabelText(ui::kNoCorpusText);
    markCopiedRun(std::nullopt);
    return;
  }
  if (!passage->copy) {
    const std::vector<std::u16string_view> tokens(passage->tokens.begin(), passage->tokens.end());
    passage->copy = index->measure(tokens, kCopiedShareRun);
  }
  const wxString text = copiedRunText(*passage->copy, session_.memory().corpus());
  if (copiedRun_->GetLabelText() != text) copiedRun_->SetLabelText(text);
  copiedRun_->SetToolTip(text);
  markCopiedRun(passage->copiedRange());
}

void OutputView::markCopiedRun(std::optional<TextRange> range) {
  if (range == markedRun_) return;
  output_->Freeze();
  if (markedRun_) styleMark(*markedRun_, false);
  if (range) styleMark(*range, true);
  markedRun_ = range;
  // A click into the marked run makes its style the default style, which
  // text written later takes: the mark must not go on with it.
  if (output_->GetDefaultStyleEx().HasBackgroundColour()) {
    wxRichTextAttr style = output_->GetDefaultStyleEx();
    style.SetFlags(style.GetFlags() & ~wxTEXT_ATTR_BACKGROUND_COLOUR);
    output_->SetDefaultStyle(style);
  }
  output_->Thaw();
  output_->Refresh();
}

void OutputView::styleMark(const TextRange& range, bool marked) {
  const long end = std::min(range.end, output_->GetLastPosition());
  if (range.start >= end) return;
  wxRichTextAttr style;
  style.SetBackgroundColour(copiedRunMark(output_->GetBackgroundColour()));
  output_->SetStyleEx(wxRichTextRange(range.start, end), style,
                         wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY | (marked ? 0 : wxRICHTEXT_SETSTYLE_REMOVE));
  // The runs the style splits off are measured when the control is thawed.
  output_->GetBuffer().Invalidate(wxRichTextRange(range.start, end));
}

}  // namespace corvane::ui
