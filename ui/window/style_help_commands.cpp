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

wxColour frameMain::outputTextColour() const {
  // Text Color sets the default style's colour; before that the control's
  // own colour is the text colour.
  const wxColour styled = widgets_.output->GetDefaultStyleEx().GetTextColour();
  return styled.IsOk() ? styled : widgets_.output->GetForegroundColour();
}

void frameMain::setOutputTextColour(const wxColour& colour) {
  // The text there is recoloured in place, keeping its paragraphs' indents.
  paintOutputText(colour);
  writeInOutputTextColour(colour);
  if (originsShown_) paintOrigins();
}

void frameMain::writeInOutputTextColour(const wxColour& colour) {
  // What is written later takes the default style's colour.
  wxRichTextAttr style;
  style.SetTextColour(colour);
  // Set after the text's style, which may reset it.
  widgets_.output->SetDefaultStyle(style);
  widgets_.output->Refresh();
  outputColours_.text = colour;
  chartFollowsOutputStyle();
}

void frameMain::paintOutputText(const wxColour& colour) {
  wxRichTextAttr style;
  style.SetTextColour(colour);
  if (!widgets_.output->IsEmpty())
    widgets_.output->SetStyleEx(wxRichTextRange(0, widgets_.output->GetLastPosition()), style,
                           wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  widgets_.output->Refresh();
}

void frameMain::rewriteOutputAsPlainText() {
  const wxString text = widgets_.output->GetValue();
  // The same characters come back, at the same positions.
  const corvane::ui::TextOrigins origins = origins_;
  widgets_.output->Clear();
  // Writing nothing would still start a paragraph.
  if (!text.empty()) widgets_.output->WriteText(text);
  origins_ = origins;
  if (originsShown_) paintOrigins();
  widgets_.output->Refresh();
}

void frameMain::setOutputBackground(const wxColour& colour) {
  widgets_.output->SetBackgroundColour(colour);
  widgets_.output->Refresh();
  outputColours_.background = colour;
  chartFollowsOutputStyle();
  paintOrigins();  // the palette follows the background
}

// The colour just chosen stays; the other one gives way when the text would
// not show on the background, and the user is told.
void frameMain::chooseTextColour() {
  using namespace corvane::ui;
  const std::optional<wxColour> colour = prompts_.chooseColour(this, greyScaleColourData());
  if (!colour) return;
  // The command has always written the text back plain, dropping the
  // generated paragraphs' indents; written back in the new colour, it is
  // coloured once (a long coloured text takes seconds to style).
  writeInOutputTextColour(*colour);
  rewriteOutputAsPlainText();
  const wxColour background = widgets_.output->GetBackgroundColour();
  if (readableOn(background, *colour) != *colour) {
    setOutputBackground(readableOn(*colour, background));
    prompts_.tell(unreadableColoursText("background", isDark(*colour) ? "light" : "dark"), "Message");
  }
  saveRememberedState();
}

void frameMain::chooseBackgroundColour() {
  using namespace corvane::ui;
  const std::optional<wxColour> colour = prompts_.chooseColour(this, greyScaleColourData());
  if (!colour) return;
  setOutputBackground(*colour);
  const wxColour text = outputTextColour();
  if (readableOn(*colour, text) != text) {
    setOutputTextColour(readableOn(*colour, text));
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
