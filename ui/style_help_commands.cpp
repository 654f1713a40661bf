// Text Color..., Background Color..., Help and About. None of them touches
// the engine.
#include "ui/style_help_commands.h"

#include <wx/richtext/richtextctrl.h>

#include "ui/install_paths.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"

namespace corvane::ui {

wxColourData greyScaleColourData() {
  wxColourData data;
  data.SetChooseFull(true);
  for (int i = 0; i < 16; ++i) data.SetCustomColour(i, wxColour(16 * i, 16 * i, 16 * i));
  return data;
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

void frameMain::OnTextColor(wxCommandEvent&) {
  const std::optional<wxColour> colour = corvane::ui::prompts().chooseColour(this, corvane::ui::greyScaleColourData());
  if (!colour) return;
  // Writing the text back under the new default style recolours all of it,
  // and whatever is written later takes the colour as well.
  const wxString text = richOutput->GetValue();
  wxRichTextAttr style;
  style.SetTextColour(*colour);
  richOutput->SetDefaultStyle(style);
  richOutput->Clear();
  // Writing nothing would still start a paragraph.
  if (!text.empty()) richOutput->WriteText(text);
  richOutput->Refresh();
  chartFollowsOutputStyle();
}

void frameMain::OnBackgroundColor(wxCommandEvent&) {
  const std::optional<wxColour> colour = corvane::ui::prompts().chooseColour(this, corvane::ui::greyScaleColourData());
  if (!colour) return;
  richOutput->SetBackgroundColour(*colour);
  richOutput->Refresh();
  chartFollowsOutputStyle();
}

void frameMain::OnHelp(wxCommandEvent&) {
  corvane::ui::prompts().tell(corvane::ui::helpText(corvane::ui::documentationPath()), "Help");
}

void frameMain::OnAbout(wxCommandEvent&) { corvane::ui::prompts().tell(corvane::ui::aboutText(), "About"); }
