// Entry point of the desktop program corvane-nlp.
#include "ui/app.h"

wxIMPLEMENT_APP(MyApp);
