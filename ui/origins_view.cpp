// Show Where Words Came From: the output area coloured by context order, a
// legend, and the longest corpus run of the passage pointed at or selected.
#include <exception>
#include <optional>

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "engine/corpus_index.h"
#include "engine/memory.h"
#include "ui/accessible_name.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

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
    long position = 0;
    if (originsShown_ && richOutput->HitTest(event.GetPosition(), &position) == wxTE_HT_ON_TEXT)
      showCopiedRunAt(position);
  });
  richOutput->Bind(wxEVT_RICHTEXT_SELECTION_CHANGED, [this](wxRichTextEvent& event) {
    event.Skip();
    if (originsShown_ && richOutput->HasSelection()) showCopiedRunAt(richOutput->GetSelectionRange().GetStart());
  });
  // What is written or typed moves the passages after it; what it cuts
  // into loses its origins.
  richOutput->Bind(wxEVT_RICHTEXT_CONTENT_INSERTED, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.shift(event.GetRange().GetStart(), event.GetRange().GetLength());
  });
  richOutput->Bind(wxEVT_RICHTEXT_CONTENT_DELETED, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.shift(event.GetRange().GetStart(), -event.GetRange().GetLength());
  });
  richOutput->Bind(wxEVT_RICHTEXT_BUFFER_RESET, [this](wxRichTextEvent& event) {
    event.Skip();
    origins_.clear();
    lblCopiedRun->SetLabelText(corvane::ui::kPointAtPassageText);
  });
}

void frameMain::OnShowOrigins(wxCommandEvent&) {
  showOrigins(itemShowOrigins->IsChecked());
  saveRememberedState();
}

void frameMain::showOrigins(bool shown) {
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
  richOutput->Thaw();
  richOutput->Refresh();
}

const corvane::CorpusIndex* frameMain::corpusIndex() {
  using namespace corvane;
  if (memory.corpus.empty() || corpusIndexFailed_) return nullptr;
  if (corpusIndex_) return corpusIndex_.get();
  // A large corpus takes seconds to index.
  setStatusLabel("indexing...");
  repaintNow();
  auto index = std::make_unique<CorpusIndex>();
  std::optional<wxString> failure;
  try {
    index->add(memory.corpus);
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
}

void frameMain::showCopiedRunAt(long position) {
  using namespace corvane;
  ui::ShownPassage* passage = origins_.passageAt(position);
  if (passage == nullptr) return;
  const CorpusIndex* index = corpusIndex();
  if (index == nullptr) {
    lblCopiedRun->SetLabelText(ui::kNoCorpusText);
    return;
  }
  if (!passage->copy) {
    const std::vector<std::u16string_view> tokens(passage->tokens.begin(), passage->tokens.end());
    passage->copy = index->measure(tokens, kCopiedShareRun);
  }
  const wxString text = ui::copiedRunText(*passage->copy, memory.corpus);
  if (lblCopiedRun->GetLabelText() != text) lblCopiedRun->SetLabelText(text);
  lblCopiedRun->SetToolTip(text);
}
