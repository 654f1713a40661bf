// Show Where Words Came From: the output area coloured by context order, a
// legend, and the longest corpus run of the passage pointed at or selected.
#include <algorithm>
#include <exception>
#include <optional>

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "engine/corpus_index.h"
#include "engine/memory.h"
#include "ui/widgets/accessible_name.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/wx_text.h"

void frameMain::buildOriginsPanel() {
  using namespace corvane::ui;
  widgets_.originsPanel = new wxPanel(widgets_.mainPanel, wxID_ANY);
  setAccessibleName(widgets_.originsPanel, "Where words came from");
  auto* legend = new wxBoxSizer(wxHORIZONTAL);
  widgets_.orderLegend = new wxStaticText(widgets_.originsPanel, wxID_ANY, "Context order:");
  widgets_.orderLegend->SetToolTip(
      "How many tokens before each word the memory continued from when it chose the word: 0 for the topic or "
      "start word; the longer the context, the more likely the text repeats the corpus");
  legend->Add(widgets_.orderLegend, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  for (const OrderBucket& bucket : kOrderBuckets) {
    auto* entry = new wxStaticText(widgets_.originsPanel, wxID_ANY, bucket.label);
    entry->SetFont(entry->GetFont().Bold());
    setAccessibleName(entry, bucket.spoken);
    widgets_.orderBuckets.push_back(entry);
    legend->Add(entry, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(legend, 0, wxLEFT | wxRIGHT | wxTOP, 4);
  // Ellipsized, so that a long excerpt never widens the window.
  widgets_.copiedRun = new wxStaticText(widgets_.originsPanel, wxID_ANY, kPointAtPassageText, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
  widgets_.copiedRun->SetMinSize(wxSize(100, -1));
  column->Add(widgets_.copiedRun, 0, wxEXPAND | wxALL, 4);
  widgets_.originsPanel->SetSizer(column);
  widgets_.originsPanel->Hide();
}

void frameMain::bindOriginEvents() {
  widgets_.output->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    if (!originsShown_) return;
    long position = 0;
    if (widgets_.output->HitTest(event.GetPosition(), &position) == wxTE_HT_ON_TEXT)
      showCopiedRunAt(position);
    else
      showCopiedRunOf(selectedPassage());
  });
  widgets_.output->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  widgets_.output->Bind(wxEVT_RICHTEXT_SELECTION_CHANGED, [this](wxRichTextEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  // What is written or typed moves the passages after it; what it cuts
  // into loses its origins.
  const auto shift = [this](long at, long length) {
    origins_.shift(at, length);
    if (markedRun_) markedRun_ = corvane::ui::shiftedMark(*markedRun_, at, length);
  };
  widgets_.output->Bind(wxEVT_RICHTEXT_CONTENT_INSERTED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), event.GetRange().GetLength());
  });
  widgets_.output->Bind(wxEVT_RICHTEXT_CONTENT_DELETED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), -event.GetRange().GetLength());
  });
  widgets_.output->Bind(wxEVT_RICHTEXT_BUFFER_RESET, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.clear();
    markedRun_.reset();  // went with the text
    widgets_.copiedRun->SetLabelText(corvane::ui::kPointAtPassageText);
  });
}

void frameMain::toggleOrigins() {
  showOrigins(widgets_.showOrigins->IsChecked());
  saveRememberedState();
}

void frameMain::showOrigins(bool shown) {
  if (!shown) markCopiedRun(std::nullopt);
  originsShown_ = shown;
  widgets_.showOrigins->Check(shown);
  widgets_.originsPanel->Show(shown);
  paintOrigins();
  widgets_.mainPanel->Layout();
}

void frameMain::paintOrigins(std::size_t firstSpan) {
  const wxColour background = widgets_.output->GetBackgroundColour();
  widgets_.originsPanel->SetBackgroundColour(background);
  widgets_.orderLegend->SetForegroundColour(outputTextColour());
  widgets_.copiedRun->SetForegroundColour(outputTextColour());
  const corvane::ui::OrderPalette palette = corvane::ui::orderPalette(background);
  for (std::size_t k = 0; k < widgets_.orderBuckets.size(); ++k) widgets_.orderBuckets[k]->SetForegroundColour(palette[k]);
  widgets_.originsPanel->Refresh();

  if (!originsShown_) {
    paintOutputText(outputTextColour());
    return;
  }
  widgets_.output->Freeze();
  // The control's ranges end before their last position, as spans do.
  for (std::size_t k = firstSpan; k < origins_.spans.size(); ++k) {
    const corvane::ui::OriginSpan& span = origins_.spans[k];
    wxRichTextAttr style;
    style.SetTextColour(span.bucket ? palette[*span.bucket] : outputTextColour());
    widgets_.output->SetStyleEx(wxRichTextRange(span.start, span.end), style, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  }
  // Styling splits the text into runs but lays none of them out: a run split
  // off carries no measured descent and would be drawn above its line until
  // something else lays the text out again. Thaw lays out what is invalid.
  if (firstSpan < origins_.spans.size())
    widgets_.output->GetBuffer().Invalidate(
        wxRichTextRange(origins_.spans[firstSpan].start, widgets_.output->GetLastPosition()));
  if (markedRun_) styleMark(*markedRun_, true);  // its colour follows the background
  widgets_.output->Thaw();
  widgets_.output->Refresh();
}

const corvane::CorpusIndex* frameMain::corpusIndex() {
  using namespace corvane;
  if (memory().corpus().empty() || corpusIndexFailed_) return nullptr;
  if (corpusIndex_) return corpusIndex_.get();
  // A large corpus takes seconds to index.
  showStatusText("indexing...");
  repaintNow();
  auto index = std::make_unique<CorpusIndex>();
  std::optional<wxString> failure;
  try {
    index->add(memory().corpus());
    index->build();
    corpusIndex_ = std::move(index);
  } catch (const std::exception& error) {  // too many tokens, or out of memory
    corpusIndexFailed_ = true;
    failure = " The corpus could not be indexed, so copied runs are neither checked nor shown.\n\n " +
              ui::errorReason(error);
  }
  restoreStatus();
  if (failure) prompts_.tell(*failure, "Message");
  return corpusIndex_.get();
}

void frameMain::forgetCorpusIndex() {
  corpusIndex_.reset();
  corpusIndexFailed_ = false;
  for (corvane::ui::ShownPassage& passage : origins_.passages) passage.copy.reset();
  widgets_.copiedRun->SetLabelText(corvane::ui::kPointAtPassageText);
  markCopiedRun(std::nullopt);
}

void frameMain::showCopiedRunAt(long position) {
  corvane::ui::ShownPassage* passage = origins_.passageAt(position);
  showCopiedRunOf(passage != nullptr ? passage : selectedPassage());
}

corvane::ui::ShownPassage* frameMain::selectedPassage() {
  if (!widgets_.output->HasSelection()) return nullptr;
  return origins_.passageAt(widgets_.output->GetSelectionRange().GetStart());
}

void frameMain::showCopiedRunOf(corvane::ui::ShownPassage* passage) {
  using namespace corvane;
  if (passage == nullptr) {
    markCopiedRun(std::nullopt);
    return;
  }
  const CorpusIndex* index = corpusIndex();
  if (index == nullptr) {
    widgets_.copiedRun->SetLabelText(ui::kNoCorpusText);
    markCopiedRun(std::nullopt);
    return;
  }
  if (!passage->copy) {
    const std::vector<std::u16string_view> tokens(passage->tokens.begin(), passage->tokens.end());
    passage->copy = index->measure(tokens, kCopiedShareRun);
  }
  const wxString text = ui::copiedRunText(*passage->copy, memory().corpus());
  if (widgets_.copiedRun->GetLabelText() != text) widgets_.copiedRun->SetLabelText(text);
  widgets_.copiedRun->SetToolTip(text);
  markCopiedRun(passage->copiedRange());
}

void frameMain::markCopiedRun(std::optional<corvane::ui::TextRange> range) {
  if (range == markedRun_) return;
  widgets_.output->Freeze();
  if (markedRun_) styleMark(*markedRun_, false);
  if (range) styleMark(*range, true);
  markedRun_ = range;
  // A click into the marked run makes its style the default style, which
  // text written later takes: the mark must not go on with it.
  if (widgets_.output->GetDefaultStyleEx().HasBackgroundColour()) {
    wxRichTextAttr style = widgets_.output->GetDefaultStyleEx();
    style.SetFlags(style.GetFlags() & ~wxTEXT_ATTR_BACKGROUND_COLOUR);
    widgets_.output->SetDefaultStyle(style);
  }
  widgets_.output->Thaw();
  widgets_.output->Refresh();
}

void frameMain::styleMark(const corvane::ui::TextRange& range, bool marked) {
  const long end = std::min(range.end, widgets_.output->GetLastPosition());
  if (range.start >= end) return;
  wxRichTextAttr style;
  style.SetBackgroundColour(corvane::ui::copiedRunMark(widgets_.output->GetBackgroundColour()));
  widgets_.output->SetStyleEx(wxRichTextRange(range.start, end), style,
                         wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY | (marked ? 0 : wxRICHTEXT_SETSTYLE_REMOVE));
  // The runs the style splits off are measured when the control is thawed.
  widgets_.output->GetBuffer().Invalidate(wxRichTextRange(range.start, end));
}
