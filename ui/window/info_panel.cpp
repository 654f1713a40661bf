#include "ui/window/info_panel.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/widgets/platform_colours.h"
#include "ui/widgets/wx_text.h"

namespace corvane::ui {

namespace {

// The widest texts the values show: nine digits (a billion neurons take
// 40 GB) or a size in megabytes, and the status words. The value column
// keeps room for them, so that a value never grows past the panel.
const std::vector<const char*> kWidestFigures = {"000000000", "000000 MB"};
const std::vector<const char*> kStatusWords = {"finalizing...", "generating..."};

wxStaticText* label(wxWindow* parent, const wxString& text, const wxColour& background, wxSystemColour role) {
  auto* shown = new wxStaticText(parent, wxID_ANY, text);
  shown->Wrap(-1);
  shown->SetForegroundColour(readableOn(background, roleColour(role)));
  return shown;
}

// A value label as wide as the widest of `widest`.
wxStaticText* valueLabelFor(wxWindow* parent, const wxColour& background, const std::vector<const char*>& widest) {
  wxStaticText* shown = label(parent, wxEmptyString, background, wxSYS_COLOUR_MENU);
  int width = 0;
  for (const char* text : widest) width = std::max(width, shown->GetTextExtent(text).x);
  shown->SetMinSize(wxSize(width, -1));
  return shown;
}

}  // namespace

InfoPanel::InfoPanel(wxWindow* parent, const wxColour& background)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
  statusRow->Add(label(this, "Status:", background, wxSYS_COLOUR_INACTIVECAPTION), 0, wxTOP | wxRIGHT, 5);
  status_ = valueLabelFor(this, background, kStatusWords);
  statusRow->Add(status_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  sizer->Add(statusRow, 0, wxEXPAND, 5);

  auto* rows = new wxBoxSizer(wxVERTICAL);
  // The values start in one column, after the widest caption.
  std::vector<wxStaticText*> captions;
  auto heading = [&](const wxString& text) {
    rows->Add(label(this, text, background, wxSYS_COLOUR_INACTIVECAPTION), 0, wxTOP | wxRIGHT, 15);
  };
  // The rows are close together, so that the panel fits a small screen at a
  // large text size; a taller window spreads them out.
  auto row = [&](const wxString& text, const char16_t* key, int proportion) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    captions.push_back(label(this, text, background, wxSYS_COLOUR_MENU));
    line->Add(captions.back(), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    wxStaticText* value = valueLabelFor(this, background, kWidestFigures);
    line->Add(value, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    rows->Add(line, proportion, wxEXPAND | wxTOP | wxBOTTOM, 2);
    values_.emplace_back(key, value);
    return value;
  };
  using namespace info_key;
  heading("Data Load:");
  row("Words:", kCorpusTokens, 0);
  heading("Memory Info:");
  modelName_ = row("Model:", kModelName, 0);
  row("Neurons:", kNeurons, 0);
  row("Connections:", kConnections, 1);
  row("Avg. Connection:", kAverageConnections, 1);
  row("Avg. Activation:", kAverageActivation, 1);
  row("Avg. Order:", kAverageOrder, 1);
  row("Max. Order:", kMaxOrder, 1);
  row("Size on RAM:", kMegabytesOnRam, 1);
  int captionWidth = 0;
  for (wxStaticText* caption : captions) captionWidth = std::max(captionWidth, caption->GetBestSize().x);
  for (wxStaticText* caption : captions) caption->SetMinSize(wxSize(captionWidth, -1));
  sizer->Add(rows, 1, wxEXPAND, 5);
  SetSizer(sizer);
  Layout();
  sizer->Fit(this);
}

void InfoPanel::show(const MemoryInfoMap& info) {
  // A new label text costs GTK a size request; during training most stay.
  // The texts are shown as they are: an "&" in a name is no mnemonic.
  for (const auto& [key, value] : values_) {
    const auto found = info.find(key);
    const wxString text = found == info.end() ? wxString() : toWx(found->second);
    if (value->GetLabelText() != text) value->SetLabelText(text);
  }
  // A name of the full twenty characters is wider than the value column;
  // the tooltip shows it whole.
  if (modelName_->GetToolTipText() != modelName_->GetLabelText()) modelName_->SetToolTip(modelName_->GetLabelText());
}

void InfoPanel::showStatus(const wxString& text) { status_->SetLabelText(text); }

wxStaticText* InfoPanel::valueLabel(const std::u16string& key) const {
  for (const auto& [shown, value] : values_)
    if (key == shown) return value;
  return nullptr;
}

}  // namespace corvane::ui
