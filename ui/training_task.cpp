// Training on the worker thread: "Train Model", the worker's Entry, the
// progress events and the Stop button.
#include "ui/main_ui.h"

// Filled in together with the memory commands and generation.
void frameMain::OnTrainModel(wxCommandEvent&) {}
void frameMain::DoStartALongTask() {}
wxThread::ExitCode frameMain::Entry() { return static_cast<wxThread::ExitCode>(nullptr); }
void frameMain::OnThreadUpdate(wxThreadEvent&) {}
void frameMain::OnClearText(wxCommandEvent&) {}
