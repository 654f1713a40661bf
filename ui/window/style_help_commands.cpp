// Text Color..., Background Color..., Help and About, and the output area's
// colours, which the window also sets from what it remembered. None of them
// touches the engine.
#include "ui/window/style_help_commands.h"

#include "ui/install_paths.h"
#include "ui/window/window_shell.h"
#include "ui/widgets/platform_colours.h"
#include "ui/dialogs/prompts.h"

namespace corvane::ui {

wxColourData greyScaleColourData() {
  wxColourData data;
  data.SetChooseFull(true);
  for (int i = 0; i < 16; ++i) data.SetCustomColour(i, wxColour(16 * i, 16 * i, 16 * i));
  return data;
}

wxString unreadableColoursText(const wxString& changed, const wxString& tone) {
  return " The text would not show on that background, so the " + changed + " is now " + tone +
         ".\n Choose another colour in the Style menu to change it.";
}

wxString helpText(const wxString& documentation) {
  return " For Help and Tutorials please visit:\n " + documentation + "\n";
}

wxString aboutText() {
  return " Corvane-nlp " CORVANE_VERSION "\n\n"
         " A self-growing language memory: train it on plain text,\n"
         " then let it write from a topic word towards a target word.\n\n"
         " Made by the Corvane-nlp project.";
}


void showHelp(WindowShell& shell) {
  const wxString documentation = documentationPath();
  // Where no viewer starts, the path lets the user open it themselves.
  if (!shell.prompts().openDocument(documentation)) shell.prompts().tell(helpText(documentation), "Help");
}

void showAbout(WindowShell& shell) { shell.prompts().tell(aboutText(), "About"); }

}  // namespace corvane::ui
