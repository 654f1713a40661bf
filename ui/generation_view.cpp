// Generate, the robot animation that follows it, and Export.
#include "ui/main_ui.h"

// Filled in together with training and the memory commands.
void frameMain::OnGenerate(wxCommandEvent&) {}
void frameMain::OnAnimationTimer(wxTimerEvent&) {}
void frameMain::OnExport(wxCommandEvent&) {}
