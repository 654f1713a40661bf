// Generate, the robot animation that follows it, and Export.
#include <cstdlib>

#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/generation.h"
#include "engine/memory.h"
#include "persistence/text_export.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace {

constexpr int kParagraphIndent = 60;  // tenths of a millimetre
constexpr int kAnimationPeriodMs = 200;

// Why nothing was written: the engine's status line, and whether a search
// found no link at all.
wxString nothingWrittenText(const corvane::GeneratedText& result) {
  wxString text = corvane::ui::toWx(result.status);
  if (!result.unknownWord) text += "\n\n No link from the topic to the target was found.";
  return text;
}

}  // namespace

void frameMain::OnGenerate(wxCommandEvent&) {
  using namespace corvane;
  // Refusing here, before the frames are stacked and the timer starts, leaves the animation as it
  // was.
  if (memory.neurons.size() < 2) {
    ui::prompts().tell(
        " Please go to Menubar->Memory \n\n Do one of the following:\n 1- Load a trained Model\n 2- Train on a Text File",
        "Model is not trained!");
    return;
  }
  stackRobotFrames();
  // Gives 2 to 11 ticks. With 5, ticks 1 to 5 each show a random frame and the 6th stops the
  // timer, about 1.2 seconds after the start.
  animationLength = std::rand() % 10 + 2;
  animationTicks = 0;
  // Timer events need a running event loop, so this shows no frame by itself; ticks come once the
  // handler has returned or while a message box runs its own loop.
  timerAnimation.Start(kAnimationPeriodMs, wxTIMER_CONTINUOUS);

  const GeneratedText result =
      generateText(ui::toU16(txtTopic->GetValue()), ui::toU16(txtTarget->GetValue()), settings.adventurous);
  writeParagraph(ui::toWx(result.text));
  if (result.text.empty()) ui::prompts().tell(nothingWrittenText(result), "Message");
}

void frameMain::writeParagraph(const wxString& text) {
  // The control stacks these styles, so each Begin needs its End; without it, text written later
  // would stay indented.
  richOutput->BeginLeftIndent(kParagraphIndent);
  richOutput->WriteText(text);
  richOutput->Newline();
  richOutput->EndLeftIndent();
  // The new paragraph may lie below the visible part: bring it into view.
  richOutput->ShowPosition(richOutput->GetInsertionPoint());
}

void frameMain::OnAnimationTimer(wxTimerEvent&) {
  lblStatus->SetLabel("generating...");
  ++animationTicks;
  if (animationTicks <= animationLength) {
    // rand() % 3 is 0, 1 or 2, so this shows frame 3, 2 or 1; frame 0 is kept for the end of the
    // animation.
    showRobot(3 - std::rand() % 3);
    return;
  }
  timerAnimation.Stop();
  showRobot(0);
  lblStatus->SetLabel("idle");
}

void frameMain::OnExport(wxCommandEvent&) {
  using namespace corvane;
  const std::optional<wxString> path = chooseFile(ui::kSaveTextFile);
  if (!path) {
    ui::prompts().tell("File Not Exported!", "Message");
    return;
  }
  try {
    appendExportLine(ui::nativePath(*path), richOutput->GetValue().utf8_string());
  } catch (const ExportError& error) {
    const wxString reason = ui::errorReason(error);
    // opened() tells a failed write from a file that could not be opened at all, and so picks the
    // first line of the message.
    ui::prompts().tell(error.opened() ? " The text could not be written; the file is unchanged.\n\n " + reason
                                      : "Couldn't Create the Export File!\n\n " + reason,
                       "Message");
    return;
  }
  ui::prompts().tell("Text Exported Successfully", "Message");
}
