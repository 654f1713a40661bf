// The Prune Model dialog: asks the minimum activation a longer neuron needs
// to stay, and shows, as the user changes it, how many neurons and links
// would stay of how many. It changes nothing: the window prunes once the
// user confirms with Prune (the dialog then returns wxID_OK).
//
// The counts for every minimum activation come from one pass over the
// memory when the dialog opens (PruneCountTable), so that the control
// answers at once on a memory of millions of neurons. The memory must not
// change while the dialog is open: it is modal, and the window opens it
// between training runs only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/dialog.h>

#include "engine/prune.h"
#include "ui/widgets/growth_series.h"

class wxButton;
class wxSpinCtrl;
class wxStaticText;

class dlgPrune : public wxDialog {
 public:
  static constexpr std::int32_t kDefaultMinActivation = 2;

  dlgPrune(wxWindow* parent, const corvane::Memory& memory);

  // What the control holds, typed or stepped.
  std::int32_t minActivation() const;

  // Public so that the dialog's tests can work the controls.
  wxSpinCtrl* spinMinActivation = nullptr;
  wxStaticText* lblNeuronsKept = nullptr;
  wxStaticText* lblLinksKept = nullptr;
  wxButton* btnPrune = nullptr;
  wxButton* btnCancel = nullptr;

 private:
  // The explanation on top, the control and the figures in two columns,
  // and the buttons at the foot.
  void arrangeControls(wxStaticText* intro);
  // Shows what a pruning at the control's value keeps; Prune is off when
  // it would keep everything.
  void showCounts();

  const corvane::PruneCountTable table_;
  const std::size_t tableSize_;
  // The memory's figures as the info panel counts them.
  const corvane::ui::GrowthPoint before_;
};
