// The corpus and memory commands of the Data and Memory menus: Clear Data,
// Load Model..., Save Model..., Clear Model, Prune Model.
#include "ui/main_ui.h"

// Filled in together with training and generation.
void frameMain::OnClearData(wxCommandEvent&) {}
void frameMain::OnLoadModel(wxCommandEvent&) {}
void frameMain::OnSaveModel(wxCommandEvent&) {}
void frameMain::OnClearModel(wxCommandEvent&) {}
void frameMain::OnPruneModel(wxCommandEvent&) {}
