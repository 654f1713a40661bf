#include "ui/dialogs/prune_dialog.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "engine/memory_makeup.h"
#include "ui/widgets/accessible_name.h"

namespace {

constexpr int kGap = 5;
constexpr int kIntroWidth = 360;

// "710306 of 1767683 (40.2 %)": the figures as the info panel writes them.
wxString keptText(std::int64_t kept, std::int64_t of) {
  return wxString::Format("%lld of %lld (%.1f %%)", static_cast<long long>(kept), static_cast<long long>(of),
                          corvane::sharePercent(kept, of));
}

// A value label wide enough for any count up to `of`, so that the dialog
// keeps its size while the counts change.
wxStaticText* countLabel(wxWindow* parent, std::int64_t of) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxEmptyString);
  label->SetMinSize(wxSize(label->GetTextExtent(keptText(of, of)).x, -1));
  return label;
}

// A screen reader reads the caption with the figures; the label alone
// would be figures without a meaning.
void showKept(wxStaticText* label, const wxString& caption, std::int64_t kept, std::int64_t of) {
  const wxString text = keptText(kept, of);
  if (label->GetLabel() == text) return;
  label->SetLabel(text);
  corvane::ui::setAccessibleName(label, caption + " " + text);
}

}  // namespace

dlgPrune::dlgPrune(wxWindow* parent, const corvane::Memory& memory)
    : wxDialog(parent, wxID_ANY, "Prune Model", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      table_(memory),
      tableSize_(memory.neurons.size()),
      before_(corvane::ui::growthPointOf(memory, 0)) {
  auto* intro = new wxStaticText(this, wxID_ANY,
                                 "A longer neuron stays when it was trained at least as often as the minimum "
                                 "activation and its shorter parts stay. Every word stays.");
  intro->Wrap(FromDIP(kIntroWidth));
  const int highest = table_.wordsOnlyFrom();
  spinMinActivation = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 1, highest, std::min(kDefaultMinActivation, highest));
  spinMinActivation->SetToolTip(wxString::Format("From 1 to %d; from %d on, only the words stay", highest, highest));
  corvane::ui::setAccessibleName(spinMinActivation, "Minimum activation");
  lblNeuronsKept = countLabel(this, before_.neurons);
  lblLinksKept = countLabel(this, before_.links);
  btnPrune = new wxButton(this, wxID_OK, "&Prune");
  btnPrune->SetDefault();
  // Escape and the window's close button answer Cancel.
  btnCancel = new wxButton(this, wxID_CANCEL, "Cancel");

  arrangeControls(intro);
  Centre(wxBOTH);

  showCounts();
  // Typing counts at once; the arrows and the keyboard's Up and Down step.
  spinMinActivation->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { showCounts(); });
  spinMinActivation->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { showCounts(); });
  spinMinActivation->SetFocus();
}

void dlgPrune::arrangeControls(wxStaticText* intro) {
  auto* grid = new wxFlexGridSizer(2, kGap, 2 * kGap);
  for (auto [caption, control] : {std::pair<const char*, wxWindow*>{"Minimum activation:", spinMinActivation},
                                  {"Neurons kept:", lblNeuronsKept},
                                  {"Links kept:", lblLinksKept}}) {
    grid->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(btnPrune, 1, wxEXPAND | wxRIGHT, kGap);
  buttons->Add(btnCancel, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(intro, 0, wxBOTTOM, 2 * kGap);
  column->Add(grid, 0, wxBOTTOM, 3 * kGap);
  column->Add(buttons, 0, wxALIGN_RIGHT);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(column, 1, wxEXPAND | wxALL, 3 * kGap);
  SetSizerAndFit(outer);
}

std::int32_t dlgPrune::minActivation() const {
  // GTK takes typed digits as the value only on Enter or when the focus
  // leaves, and then brings them into the range: the counts follow the
  // typing as that will.
  long typed = 0;
  if (!spinMinActivation->GetTextValue().ToLong(&typed)) return spinMinActivation->GetValue();
  return static_cast<std::int32_t>(std::clamp<long>(typed, spinMinActivation->GetMin(), spinMinActivation->GetMax()));
}

void dlgPrune::showCounts() {
  const corvane::PruneCounts kept = table_.at(minActivation());
  const auto neurons = static_cast<std::int64_t>(kept.neurons - kept.excluded);
  const auto links = static_cast<std::int64_t>(kept.links);
  showKept(lblNeuronsKept, "Neurons kept:", neurons, before_.neurons);
  showKept(lblLinksKept, "Links kept:", links, before_.links);
  btnPrune->Enable(kept.neurons < tableSize_);
}
