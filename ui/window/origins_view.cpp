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
  panelOrigins = new wxPanel(panelMain, wxID_ANY);
  setAccessibleName(panelOrigins, "Where words came from");
  auto* legend = new wxBoxSizer(wxHORIZONTAL);
  lblOrderLegend = new wxStaticText(panelOrigins, wxID_ANY, "Context order:");
  lblOrderLegend->SetToolTip(
      "How many tokens before each word the memory continued from when it chose the word: 0 for the topic or "
      "start word; the longer the context, the more likely the text repeats the corpus");
  legend->Add(lblOrderLegend, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  for (const OrderBucket& bucket : kOrderBuckets) {
    auto* entry = new wxStaticText(panelOrigins, wxID_ANY, bucket.label);
    entry->SetFont(entry->GetFont().Bold());
    setAccessibleName(entry, bucket.spoken);
    lblOrderBuckets.push_back(entry);
    legend->Add(entry, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(legend, 0, wxLEFT | wxRIGHT | wxTOP, 4);
  // Ellipsized, so that a long excerpt never widens the window.
  lblCopiedRun = new wxStaticText(panelOrigins, wxID_ANY, kPointAtPassageText, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
  lblCopiedRun->SetMinSize(wxSize(100, -1));
  column->Add(lblCopiedRun, 0, wxEXPAND | wxALL, 4);
  panelOrigins->SetSizer(column);
  panelOrigins->Hide();
}

void frameMain::bindOriginEvents() {
  richOutput->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    if (!originsShown_) return;
    long position = 0;
    if (richOutput->HitTest(event.GetPosition(), &position) == wxTE_HT_ON_TEXT)
      showCopiedRunAt(position);
    else
      showCopiedRunOf(selectedPassage());
  });
  richOutput->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  richOutput->Bind(wxEVT_RICHTEXT_SELECTION_CHANGED, [this](wxRichTextEvent& event) {
    event.Skip();
    if (originsShown_) showCopiedRunOf(selectedPassage());
  });
  // What is written or typed moves the passages after it; what it cuts
  // into loses its origins.
  const auto shift = [this](long at, long length) {
    origins_.shift(at, length);
    if (markedRun_) markedRun_ = corvane::ui::shiftedMark(*markedRun_, at, length);
  };
  richOutput->Bind(wxEVT_RICHTEXT_CONTENT_INSERTED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), event.GetRange().GetLength());
  });
  richOutput->Bind(wxEVT_RICHTEXT_CONTENT_DELETED, [shift](wxRichTextEvent& event) {
    event.Skip();
    shift(event.GetRange().GetStart(), -event.GetRange().GetLength());
  });
  richOutput->Bind(wxEVT_RICHTEXT_BUFFER_RESET, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.clear();
    markedRun_.reset();  // went with the text
    lblCopiedRun->SetLabelText(corvane::ui::kPointAtPassageText);
  });
}

void frameMain::OnShowOrigins(wxCommandEvent&) {
  showOrigins(itemShowOrigins->IsChecked());
  saveRememberedState();
}

void frameMain::showOrigins(bool shown) {
  if (!shown) markCopiedRun(std::nullopt);
  originsShown_ = shown;
  itemShowOrigins->Check(shown);
  panelOrigins->Show(shown);
  paintOrigins();
  panelMain->Layout();
}

void frameMain::paintOrigins(std::size_t firstSpan) {
  const wxColour background = richOutput->GetBackgroundColour();
  panelOrigins->SetBackgroundColour(background);
  lblOrderLegend->SetForegroundColour(outputTextColour());
  lblCopiedRun->SetForegroundColour(outputTextColour());
  const corvane::ui::OrderPalette palette = corvane::ui::orderPalette(background);
  for (std::size_t k = 0; k < lblOrderBuckets.size(); ++k) lblOrderBuckets[k]->SetForegroundColour(palette[k]);
  panelOrigins->Refresh();

  if (!originsShown_) {
    paintOutputText(outputTextColour());
    return;
  }
  richOutput->Freeze();
  // The control's ranges end before their last position, as spans do.
  for (std::size_t k = firstSpan; k < origins_.spans.size(); ++k) {
    const corvane::ui::OriginSpan& span = origins_.spans[k];
    wxRichTextAttr style;
    style.SetTextColour(span.bucket ? palette[*span.bucket] : outputTextColour());
    richOutput->SetStyleEx(wxRichTextRange(span.start, span.end), style, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  }
  // Styling splits the text into runs but lays none of them out: a run split
  // off carries no measured descent and would be drawn above its line until
  // something else lays the text out again. Thaw lays out what is invalid.
  if (firstSpan < origins_.spans.size())
    richOutput->GetBuffer().Invalidate(
        wxRichTextRange(origins_.spans[firstSpan].start, richOutput->GetLastPosition()));
  if (markedRun_) styleMark(*markedRun_, true);  // its colour follows the background
  richOutput->Thaw();
  richOutput->Refresh();
}

const corvane::CorpusIndex* frameMain::corpusIndex() {
  using namespace corvane;
  if (memory().corpus().empty() || corpusIndexFailed_) return nullptr;
  if (corpusIndex_) return corpusIndex_.get();
  // A large corpus takes seconds to index.
  setStatusLabel("indexing...");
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
  setStatusLabel(wxString::FromUTF8(statusText_));
  if (failure) ui::prompts().tell(*failure, "Message");
  return corpusIndex_.get();
}

void frameMain::forgetCorpusIndex() {
  corpusIndex_.reset();
  corpusIndexFailed_ = false;
  for (corvane::ui::ShownPassage& passage : origins_.passages) passage.copy.reset();
  lblCopiedRun->SetLabelText(corvane::ui::kPointAtPassageText);
  markCopiedRun(std::nullopt);
}

void frameMain::showCopiedRunAt(long position) {
  corvane::ui::ShownPassage* passage = origins_.passageAt(position);
  showCopiedRunOf(passage != nullptr ? passage : selectedPassage());
}

corvane::ui::ShownPassage* frameMain::selectedPassage() {
  if (!richOutput->HasSelection()) return nullptr;
  return origins_.passageAt(richOutput->GetSelectionRange().GetStart());
}

void frameMain::showCopiedRunOf(corvane::ui::ShownPassage* passage) {
  using namespace corvane;
  if (passage == nullptr) {
    markCopiedRun(std::nullopt);
    return;
  }
  const CorpusIndex* index = corpusIndex();
  if (index == nullptr) {
    lblCopiedRun->SetLabelText(ui::kNoCorpusText);
    markCopiedRun(std::nullopt);
    return;
  }
  if (!passage->copy) {
    const std::vector<std::u16string_view> tokens(passage->tokens.begin(), passage->tokens.end());
    passage->copy = index->measure(tokens, kCopiedShareRun);
  }
  const wxString text = ui::copiedRunText(*passage->copy, memory().corpus());
  if (lblCopiedRun->GetLabelText() != text) lblCopiedRun->SetLabelText(text);
  lblCopiedRun->SetToolTip(text);
  markCopiedRun(passage->copiedRange());
}

void frameMain::markCopiedRun(std::optional<corvane::ui::TextRange> range) {
  if (range == markedRun_) return;
  richOutput->Freeze();
  if (markedRun_) styleMark(*markedRun_, false);
  if (range) styleMark(*range, true);
  markedRun_ = range;
  // A click into the marked run makes its style the default style, which
  // text written later takes: the mark must not go on with it.
  if (richOutput->GetDefaultStyleEx().HasBackgroundColour()) {
    wxRichTextAttr style = richOutput->GetDefaultStyleEx();
    style.SetFlags(style.GetFlags() & ~wxTEXT_ATTR_BACKGROUND_COLOUR);
    richOutput->SetDefaultStyle(style);
  }
  richOutput->Thaw();
  richOutput->Refresh();
}

void frameMain::styleMark(const corvane::ui::TextRange& range, bool marked) {
  const long end = std::min(range.end, richOutput->GetLastPosition());
  if (range.start >= end) return;
  wxRichTextAttr style;
  style.SetBackgroundColour(corvane::ui::copiedRunMark(richOutput->GetBackgroundColour()));
  richOutput->SetStyleEx(wxRichTextRange(range.start, end), style,
                         wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY | (marked ? 0 : wxRICHTEXT_SETSTYLE_REMOVE));
  // The runs the style splits off are measured when the control is thawed.
  richOutput->GetBuffer().Invalidate(wxRichTextRange(range.start, end));
}
