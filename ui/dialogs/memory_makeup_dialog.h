// The Memory Make-up view: the neurons of each order and the most activated
// neurons with the tokens they stand for. It shows what it was given at
// construction; the window builds it between training runs only.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "engine/memory_makeup.h"

class wxListCtrl;

class dlgMemoryMakeup : public wxDialog {
 public:
  // How many neurons the top list shows.
  static constexpr std::size_t kTopCount = 50;

  dlgMemoryMakeup(wxWindow* parent, const std::vector<corvane::OrderCount>& orders, std::int64_t neuronCount,
                  const std::vector<corvane::ActiveNeuron>& top);

  // Public so that the window's tests can read what is shown.
  wxListCtrl* listOrders = nullptr;
  wxListCtrl* listTop = nullptr;
};
