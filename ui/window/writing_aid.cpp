/*
 * Keeps the next-words panel in step with the caret and writes the chosen word back at it. Key,
 * mouse, focus and content events all lead to followSoon(), which queues a single follow(); that
 * reads textBeforeCaret() and hands it to the panel. `field_`, set by the focus events, decides
 * for both reading and inserting whether the output area or a word field is meant.
 */
#include "ui/window/writing_aid.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "engine/model_session.h"
#include "ui/widgets/next_words_panel.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/output_view.h"

namespace corvane::ui {

// The handlers bound here hold `this`, so the object must stay in place for as long as these
// controls send events.
WritingAid::WritingAid(wxWindow* parent, wxSizer* row, ModelSession& session, OutputView& output,
                       std::vector<wxTextCtrl*> wordFields, std::function<bool()> trainingRuns)
    : session_(session), output_(output), wordFields_(std::move(wordFields)), trainingRuns_(std::move(trainingRuns)) {
  panel_ = new NextWordsPanel(parent);
  panel_->Hide();
  row->Add(panel_, 0, wxEXPAND | wxLEFT, 5);
  panel_->onChoose([this](const std::u16string& token) { insert(token); });

  wxRichTextCtrl& area = output_.control();
  std::vector<wxWindow*> followed{&area};
  followed.insert(followed.end(), wordFields_.begin(), wordFields_.end());
  // The caret moves with typing, clicks and arrow keys; the events come
  // before the control has moved it, so the look-up waits for the next turn.
  for (wxWindow* control : followed) {
    control->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
      event.Skip();
      followSoon();
    });
    control->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
      event.Skip();
      followSoon();
    });
  }
  area.Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    // Only the output area and the word fields change `field_`. Focus moving to the panel leaves
    // it alone, so a word clicked there still goes where the user was writing.
    field_ = nullptr;
    followSoon();
  });
  for (const auto& change : {wxEVT_RICHTEXT_CONTENT_INSERTED, wxEVT_RICHTEXT_CONTENT_DELETED, wxEVT_RICHTEXT_BUFFER_RESET})
    area.Bind(change, [this](wxRichTextEvent& event) {
      event.Skip();
      // While a word field is followed, changes to the output area do not affect the text looked
      // up.
      if (field_ == nullptr) followSoon();
    });
  for (wxTextCtrl* field : wordFields_) {
    field->Bind(wxEVT_SET_FOCUS, [this, field](wxFocusEvent& event) {
      event.Skip();
      field_ = field;
      followSoon();
    });
    field->Bind(wxEVT_TEXT, [this, field](wxCommandEvent& event) {
      event.Skip();
      if (field_ == field) followSoon();
    });
  }
}

// The parent is laid out again because the panel shares its row with the output area. When hiding,
// follow() returns at once.
void WritingAid::show(bool shown) {
  shown_ = shown;
  panel_->Show(shown);
  panel_->GetParent()->Layout();
  follow();
}

void WritingAid::followSoon() {
  // One key press can raise both a content event and a key-up; the flag folds such a burst into
  // one look-up.
  if (!shown_ || followPending_) return;
  followPending_ = true;
  panel_->CallAfter([this] {
    // Cleared first, so that an event raised during follow() can queue another look-up.
    followPending_ = false;
    follow();
  });
}

void WritingAid::follow() {
  if (!shown_) return;
  // Must come before session_.memory() is read, since the worker is the memory's only user during
  // a run.
  if (trainingRuns_()) {
    panel_->clear();
    return;
  }
  panel_->follow(session_.memory(), textBeforeCaret(), session_.settings().wideAttention);
}

std::u16string WritingAid::textBeforeCaret() const {
  if (field_ != nullptr) return toU16(field_->GetRange(0, field_->GetInsertionPoint()));
  const wxRichTextCtrl& area = output_.control();
  const long caret = area.GetInsertionPoint();
  // A passage at [1000, 9000) is read from 4904, its last 4096 positions; one at [8000, 9000) is
  // read whole.
  if (const std::optional<TextRange> generated = output_.generatedTextBefore(caret))
    return toU16(area.GetRange(std::max(generated->start, generated->end - kFollowedCharacters), generated->end));
  return toU16(area.GetRange(std::max(0L, caret - kFollowedCharacters), caret));
}

// A shortcut beyond the rows shown does nothing, such as index 8 with four rows.
void WritingAid::choose(std::size_t index) {
  if (shown_ && index < panel_->shownCount()) panel_->choose(index);
}

void WritingAid::insert(const std::u16string& token) {
  if (field_ != nullptr) {
    field_->WriteText(toWx(token));
    // Taking the focus selects all of an entry (GTK), and the next word
    // would replace it: only a field that lost the focus to the panel takes
    // it back, and the caret stays after the word either way.
    const long caret = field_->GetInsertionPoint();
    if (!field_->HasFocus()) field_->SetFocus();
    field_->SetSelection(caret, caret);
  } else {
    output_.control().WriteText(toWx(token));
    output_.control().SetFocus();
  }
  follow();
}

}  // namespace corvane::ui
