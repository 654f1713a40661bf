// Text Color..., Background Color..., Help and About, and the output area's
// colours, which the window also sets from what it remembered. None of them
// touches the engine.
#include "ui/window/style_help_commands.h"

#include <wx/richtext/richtextctrl.h>

#include "ui/install_paths.h"
#include "ui/window/main_window.h"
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

}  // namespace corvane::ui

// The colour just chosen stays; the other one gives way when the text would
// not show on the background, and the user is told.
void frameMain::chooseTextColour() {
  using namespace corvane::ui;
  const std::optional<wxColour> colour = prompts_.chooseColour(this, greyScaleColourData());
  if (!colour) return;
  // The command has always written the text back plain, dropping the
  // generated paragraphs' indents.
  output_->rewriteInColour(*colour);
  const wxColour background = output_->backgroundColour();
  if (readableOn(background, *colour) != *colour) {
    output_->setBackground(readableOn(*colour, background));
    prompts_.tell(unreadableColoursText("background", isDark(*colour) ? "light" : "dark"), "Message");
  }
  saveRememberedState();
}

void frameMain::chooseBackgroundColour() {
  using namespace corvane::ui;
  const std::optional<wxColour> colour = prompts_.chooseColour(this, greyScaleColourData());
  if (!colour) return;
  output_->setBackground(*colour);
  const wxColour text = output_->textColour();
  if (readableOn(*colour, text) != text) {
    output_->setTextColour(readableOn(*colour, text));
    prompts_.tell(unreadableColoursText("text", isDark(*colour) ? "light" : "dark"), "Message");
  }
  saveRememberedState();
}

void frameMain::showHelp() {
  using namespace corvane::ui;
  const wxString documentation = documentationPath();
  // Where no viewer starts, the path lets the user open it themselves.
  if (!prompts_.openDocument(documentation)) prompts_.tell(helpText(documentation), "Help");
}

void frameMain::showAbout() { prompts_.tell(corvane::ui::aboutText(), "About"); }
