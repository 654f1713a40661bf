/*
 * Builds the settings dialog and carries values between a Settings object and the controls. The
 * constructor creates the controls first, then places them row by row through a small grid helper
 * that also gives captioned controls their names for screen readers. One method writes a Settings
 * object into the controls and another reads a new one out, so the two have to cover the same
 * fields. The model name travels separately, in through the constructor and out through its own
 * getter. Nothing is applied here: the caller reads the values after the dialog ends.
 */
#include "ui/dialogs/settings_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/statistics.h"
#include "ui/widgets/accessible_name.h"
#include "ui/widgets/wx_text.h"

namespace {

constexpr int kMaxNameLength = 20;
// Narrow gaps keep the dialog within a small screen at a large text size.
constexpr int kNarrowGap = 3;
constexpr const char* kMaxCopiedRunTip =
    "The most tokens in a row a generated text may repeat word for word from the loaded corpus; "
    "a text that repeats more is drawn again. 0: no limit";
constexpr const char* kDraftsTip =
    "Generate draws this many texts and keeps the most fluent one: the one the memory finds likeliest, word by "
    "word. 1: the first text drawn";
constexpr long kSliderStyle = wxSL_HORIZONTAL | wxSL_LABELS | wxSL_SELRANGE | wxSL_BOTTOM;

wxStaticText* label(wxWindow* parent, const wxString& text, const wxString& tip = {}) {
  auto* item = new wxStaticText(parent, wxID_ANY, text);
  // A width of -1 means no wrapping, so a caption keeps to its own lines.
  item->Wrap(-1);
  if (!tip.empty()) item->SetToolTip(tip);
  return item;
}

wxCheckBox* checkBox(wxWindow* parent, const wxString& text, const wxString& tip = {}) {
  auto* item = new wxCheckBox(parent, wxID_ANY, text);
  if (!tip.empty()) item->SetToolTip(tip);
  return item;
}

wxSlider* slider(wxWindow* parent, int value, SliderRange range) {
  return new wxSlider(parent, wxID_ANY, value, range.min, range.max, wxDefaultPosition, wxDefaultSize, kSliderStyle);
}

// The dialog's one grid: captions in the first column and the controls
// they name in the second, so that every slider track starts at the same
// place; headings, check boxes and separators span both columns.
class SettingsGrid {
 public:
  // The window is the parent of the controls; the grid only places them. The sizer belongs to
  // nobody until the caller adds the result of finish() to another sizer.
  explicit SettingsGrid(wxWindow* parent) : parent_(parent), grid_(new wxGridBagSizer(0, 0)) {}

  // The caption also names the control for screen readers.
  void row(wxStaticText* caption, wxWindow* control) {
    nameFor(control, caption);
    grid_->Add(caption, {row_, 0}, {1, 1}, wxALIGN_CENTER_VERTICAL | wxALL, kNarrowGap);
    // The row number moves on only with the second cell, so caption and control share a row. Each
    // method that adds a row must advance it exactly once, because two items may not occupy the
    // same cell.
    grid_->Add(control, {row_++, 1}, {1, 1}, wxEXPAND | wxALL, kNarrowGap);
  }
  // Two short controls in one row, the second captioned beside it, which
  // keeps the dialog within a small screen at a large text size.
  void row(wxStaticText* caption, wxWindow* control, wxStaticText* secondCaption, wxWindow* second) {
    nameFor(control, caption);
    nameFor(second, secondCaption);
    // The grid has two columns, so the control, the second caption and the second control are
    // packed into one sizer that fills the second cell. Both controls have proportion 1 and share
    // the spare width evenly.
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    line->Add(secondCaption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3 * kNarrowGap);
    line->Add(second, 1, wxALIGN_CENTER_VERTICAL);
    grid_->Add(caption, {row_, 0}, {1, 1}, wxALIGN_CENTER_VERTICAL | wxALL, kNarrowGap);
    grid_->Add(line, {row_++, 1}, {1, 1}, wxEXPAND | wxALL, kNarrowGap);
  }
  // Passes no extra flag, so the text keeps its own width at the left, whereas a separator has to
  // expand or the line would not reach across the grid.
  void heading(const wxString& text) { whole(label(parent_, text), 0); }
  void pair(wxWindow* left, wxWindow* right) {
    grid_->Add(left, {row_, 0}, {1, 1}, wxALL, kNarrowGap);
    grid_->Add(right, {row_++, 1}, {1, 1}, wxALL, kNarrowGap);
  }
  void separator() {
    whole(new wxStaticLine(parent_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), wxEXPAND);
  }
  // Call it once, after the last row. The second column takes all spare width, so the sliders
  // stretch while the captions keep theirs.
  wxGridBagSizer* finish() {
    grid_->AddGrowableCol(1);
    return grid_;
  }

 private:
  static void nameFor(wxWindow* control, wxStaticText* caption) {
    wxString name = caption->GetLabel();
    // The remainder is written only when the colon is found: "Length:" becomes "Length", and a
    // caption without a colon stays whole.
    name.EndsWith(":", &name);
    corvane::ui::setAccessibleName(control, name);
  }
  // Spans one row and two columns, and takes up a row number of its own.
  void whole(wxWindow* item, int flags) { grid_->Add(item, {row_++, 0}, {1, 2}, flags | wxALL, kNarrowGap); }

  wxWindow* parent_;
  wxGridBagSizer* grid_;
  int row_ = 0;
};

}  // namespace

dlgGenerate::dlgGenerate(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, const std::u16string& modelName)
    : wxDialog(parent, id, title, pos, size, wxCAPTION, "dialog") {
  // The Tab key visits the controls in the order they are created here, not in the order the grid
  // places them. The values given are only starting values; putIntoControls replaces them, except
  // for the model name.
  chkLowerCase = checkBox(this, "Lower Case (English)", "Changes text to Lower Case when loading");
  chkLowerCase->SetValue(true);
  txtModelName = new wxTextCtrl(this, wxID_ANY, corvane::ui::toWx(modelName));
  txtModelName->SetMaxLength(kMaxNameLength);
  sldThreshold = slider(this, 0, kThresholdRange);
  chkLimitLayers = checkBox(this, "Limit Layers", "Limits the number of Layers");
  sldLength = slider(this, 50, kLengthRange);
  chkAdventurous = checkBox(this, "Adventurous", "More diversity in the generated text");
  chkWideAttention = checkBox(this, "Wide Attention Span", "previous words have a higher chance to repeat again");
  sldLinkOrder = slider(this, 2, kLinkOrderRange);
  sldSentenceExtension = slider(this, 20, kSentenceExtensionRange);
  sldMaxSearch = slider(this, 100000, kMaxSearchRange);
  // Any count of tokens up to a million is a sensible limit, too many for a slider.
  spnMaxCopiedRun = new wxSpinCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                   kMaxCopiedRunRange.min, kMaxCopiedRunRange.max, corvane::kNoCopyLimit);
  // The same tip is set on the caption below, so it shows over either of them.
  spnMaxCopiedRun->SetToolTip(kMaxCopiedRunTip);
  spnDrafts = new wxSpinCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                             kDraftsRange.min, kDraftsRange.max, 1);
  spnDrafts->SetToolTip(kDraftsTip);
  btnDefaultParameters = new wxButton(this, wxID_ANY, "Default Parameters");
  btnOk = new wxButton(this, wxID_ANY, "OK");
  // Enter applies the settings, as it does in most settings dialogs.
  btnOk->SetDefault();
  // The dialog's own Cancel: Escape presses it too.
  btnCancel = new wxButton(this, wxID_CANCEL, "Cancel");

  // The helper lives only as long as the constructor; the order of the calls on it is the order of
  // the rows on screen.
  SettingsGrid grid(this);
  grid.heading("Training Parameters:");
  // The two check boxes share a row, as the generation ones do, which
  // keeps the dialog within a small screen at a large text size.
  grid.pair(chkLowerCase, chkLimitLayers);
  grid.row(label(this, "Model Name:"), txtModelName);
  grid.row(label(this, "Threshold:", "Higher threshold = Less neurogenesis"), sldThreshold);
  grid.separator();
  grid.heading("Text Generation Settings:");
  grid.row(label(this, "Length:", "Generated Sentence Length"), sldLength);
  grid.pair(chkAdventurous, chkWideAttention);
  grid.row(label(this, "Max. Copied Run:", kMaxCopiedRunTip), spnMaxCopiedRun,
           label(this, "Drafts per Generate:", kDraftsTip), spnDrafts);
  grid.separator();
  grid.heading("Settings for Linking Topic with Target Words:");
  grid.row(label(this, "Link Order:", "sets a minimum order for finding the link"), sldLinkOrder);
  grid.row(label(this, "Sen. Extention", "controls sentence length"), sldSentenceExtension);
  grid.row(label(this, "Max. Search:", "sets the maximum operations for finding the link"), sldMaxSearch);

  auto* column = new wxBoxSizer(wxVERTICAL);
  // From here the column sizer owns the grid, and in the end the dialog owns all of them through
  // SetSizer.
  column->Add(grid.finish(), 0, wxEXPAND);
  column->Add(btnDefaultParameters, 0, wxEXPAND | wxALL, kNarrowGap);
  auto* closing = new wxBoxSizer(wxHORIZONTAL);
  closing->Add(btnOk, 1, wxEXPAND | wxALL, kNarrowGap);
  closing->Add(btnCancel, 1, wxEXPAND | wxALL, kNarrowGap);
  column->Add(closing, 0, wxEXPAND);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->SetMinSize(wxSize(400, -1));
  outer->Add(column, 1, wxEXPAND | wxALL, 4 * kNarrowGap);

  // Arranges the controls within the size the dialog already has; unlike SetSizerAndFit, this does
  // not resize it to its content.
  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
  btnDefaultParameters->Bind(wxEVT_BUTTON, &dlgGenerate::OnDefaultParameters, this);
  // This button has no standard id, so the dialog would not close by itself and needs the handler.
  // Cancel has wxID_CANCEL, which wxDialog handles without one.
  btnOk->Bind(wxEVT_BUTTON, &dlgGenerate::OnOk, this);
}

// Leaves the model name alone, as it is no part of the settings. A setting added here needs its
// counterpart in fromControls, or the user's change to it would be lost.
void dlgGenerate::putIntoControls(const corvane::Settings& values) {
  sldLinkOrder->SetValue(values.linkOrder);
  sldMaxSearch->SetValue(values.maxSearch);
  sldSentenceExtension->SetValue(values.sentenceExtension);
  sldLength->SetValue(values.length);
  chkAdventurous->SetValue(values.adventurous);
  chkWideAttention->SetValue(values.wideAttention);
  sldThreshold->SetValue(values.threshold);
  chkLimitLayers->SetValue(values.limitLayers);
  chkLowerCase->SetValue(values.lowerCase);
  spnMaxCopiedRun->SetValue(values.maxCopiedRun);
  spnDrafts->SetValue(values.draftsPerGenerate);
}

corvane::Settings dlgGenerate::fromControls() const {
  // Starts from a freshly constructed object, not from the values last put in, so a field that is
  // not read below comes back with its initial value.
  corvane::Settings values;
  values.linkOrder = sldLinkOrder->GetValue();
  values.maxSearch = sldMaxSearch->GetValue();
  values.sentenceExtension = sldSentenceExtension->GetValue();
  values.length = sldLength->GetValue();
  values.adventurous = chkAdventurous->GetValue();
  values.wideAttention = chkWideAttention->GetValue();
  values.threshold = sldThreshold->GetValue();
  values.limitLayers = chkLimitLayers->GetValue();
  values.lowerCase = chkLowerCase->GetValue();
  values.maxCopiedRun = spnMaxCopiedRun->GetValue();
  values.draftsPerGenerate = spnDrafts->GetValue();
  return values;
}

// Changes only what the controls show; the user can still leave with Cancel, and the model name
// stays as typed.
void dlgGenerate::OnDefaultParameters(wxCommandEvent&) { putIntoControls(corvane::defaultSettings); }

// Returns the text as typed, without trimming; it can be empty.
std::u16string dlgGenerate::modelName() const { return corvane::ui::toU16(txtModelName->GetValue()); }

// Makes ShowModal return -1, not wxID_OK, so a caller has to compare with -1 to see that the
// settings were accepted. Cancel gives wxID_CANCEL.
void dlgGenerate::OnOk(wxCommandEvent&) { EndModal(-1); }
