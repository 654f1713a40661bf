/*
 * Supplies the moves for a random walk through the main window: menu commands, typing, clicks,
 * dropped files, scrolling and resizing, carried out as events and calls on the live window.
 * soakActions() holds the weighted table, canTake() tells whether a move is possible at the
 * moment, and take() carries it out. Ask canTake() first, because some moves draw from a list that
 * may be empty. Random choices are drawn from the Walk, which also answers dialogs and collects
 * failures. A move that loads a file without a chooser first tells walk.prompts() which file it
 * is.
 */
#include "soak_actions.h"

#include "ui/widgets/next_words_panel.h"
#include "ui/window/writing_aid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filehistory.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "soak_walk.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/memory_makeup_dialog.h"
#include "ui/dialogs/prune_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/widgets/next_words_panel.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/writing_aid.h"

namespace corvane::soak {

namespace {

using testing::click;

// ---- What a user types ----

const wchar_t* const kOddTexts[] = {L"\u00c4pfel",
                                    L"na\u00efve",
                                    L"\u65e5\u672c\u8a9e",
                                    L"\U0001F600",
                                    L"\ufb01re",
                                    L"\u0130stanbul",
                                    L"stra\u00dfe",
                                    L"R&D",
                                    L"&",
                                    L"  ",
                                    L"God,",
                                    L"\t",
                                    L"a\u0301",
                                    L"\u05e9\u05dc\u05d5\u05dd"};

// A word as a user might type it: one the memory knows, in its own form or
// another, one it does not, nothing, far too much, or other scripts.
wxString typedWord(Walk& walk) {
  // Of nine equal chances, three give a known word as it is, one gives it in capitals, one a
  // made-up word, one nothing and one an overlong word. The two left over, 7 and 8, fall to the
  // odd texts.
  switch (walk.below(9)) {
    case 0:
    case 1:
    case 2:
      return ui::toWx(walk.knownWord());
    case 3:
      return ui::toWx(walk.knownWord()).Upper();
    case 4:
      return wxString::Format("zqx%zu", walk.below(1000));
    case 5:
      return wxString();
    case 6: {
      // Joins known words until there are at least 80 characters. The added "x" makes the text
      // grow in each round, so the loop ends even if a known word were empty.
      wxString longWord;
      while (longWord.length() < 80) longWord += ui::toWx(walk.knownWord()) + "x";
      return longWord;
    }
    default:
      return kOddTexts[walk.below(std::size(kOddTexts))];
  }
}

// ---- Menu items ----

void pressEscape(wxDialog& dialog) {
  // wxDialog handles Escape in its character hook, so the key is sent as that event. It is
  // processed before this function returns.
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_ESCAPE;
  key.SetEventObject(&dialog);
  dialog.ProcessWindowEvent(key);
}

// Changes a random part of the controls and applies nothing; the caller decides how the dialog is
// left.
void changeSettings(Walk& walk, dlgGenerate& dialog) {
  // Moves a slider in 30 of 100 cases, to a value within its own range. The + 1 makes the maximum
  // reachable: for a range of 0 to 5 the draw is below 6.
  auto slide = [&](wxSlider* slider) {
    if (walk.chance(30))
      slider->SetValue(slider->GetMin() +
                       static_cast<int>(walk.below(static_cast<std::size_t>(slider->GetMax() - slider->GetMin() + 1))));
  };
  for (wxSlider* slider :
       {dialog.sldThreshold, dialog.sldLength, dialog.sldLinkOrder, dialog.sldSentenceExtension, dialog.sldMaxSearch})
    slide(slider);
  for (wxCheckBox* box : {dialog.chkLowerCase, dialog.chkLimitLayers, dialog.chkAdventurous, dialog.chkWideAttention})
    if (walk.chance(20)) box->SetValue(!box->GetValue());
  if (walk.chance(25)) {
    // Zero, which means no limit, stands here twice and so comes up in two of seven draws. The
    // last value is the top of the control's range.
    static const int kRuns[] = {0, 0, 1, 3, 8, 30, 1000000};
    dialog.spnMaxCopiedRun->SetValue(kRuns[walk.below(std::size(kRuns))]);
  }
  if (walk.chance(25)) {
    // The 1 stands here twice, so two draws in five ask for a single draft.
    static const int kDrafts[] = {1, 1, 2, 5, 100};
    dialog.spnDrafts->SetValue(kDrafts[walk.below(std::size(kDrafts))]);
  }
  if (walk.chance(30)) dialog.txtModelName->SetValue(typedWord(walk));
}

void openSettings(Walk& walk) {
  // The first function opens the dialog, the second works on it while it is open.
  walk.answerModal<dlgGenerate>([&] { walk.clickMenuItem("Memory", "Settings..."); },
                                [&](dlgGenerate& dialog) {
                                  // Four equally likely ways out: changes with OK, the defaults
                                  // with OK, changes dropped by Cancel, and changes dropped by
                                  // Escape.
                                  switch (walk.below(4)) {
                                    case 0:
                                      changeSettings(walk, dialog);
                                      click(dialog.btnOk);
                                      break;
                                    case 1:
                                      click(dialog.btnDefaultParameters);
                                      click(dialog.btnOk);
                                      break;
                                    case 2:
                                      changeSettings(walk, dialog);
                                      click(dialog.btnCancel);
                                      break;
                                    default:
                                      changeSettings(walk, dialog);
                                      pressEscape(dialog);
                                  }
                                });
}

void openPrune(Walk& walk) {
  walk.answerModal<dlgPrune>(
      [&] { walk.clickMenuItem("Memory", "Prune Model"); },
      [&](dlgPrune& dialog) {
        wxSpinCtrl* spin = dialog.spinMinActivation;
        // The number of values the control allows, both ends included.
        const int span = spin->GetMax() - spin->GetMin() + 1;
        // Stays among the lowest twelve values: with a range from 1 to 100 it picks 1 to 12. The
        // smaller of span and 12 keeps the value within the range when that is shorter.
        spin->SetValue(spin->GetMin() + static_cast<int>(walk.below(static_cast<std::size_t>(std::min(span, 12)))));
        // Setting the value from code sends no spin event, so one is sent by hand to let the
        // dialog react as it does to a user. It comes before the button is looked at, since the
        // chosen value may decide whether Prune is enabled.
        wxSpinEvent changed(wxEVT_SPINCTRL, spin->GetId());
        changed.SetEventObject(spin);
        spin->ProcessWindowEvent(changed);
        switch (walk.below(3)) {
          case 0:
            // A greyed Prune cannot be pressed: the user cancels.
            click(dialog.btnPrune->IsEnabled() ? dialog.btnPrune : dialog.btnCancel);
            break;
          case 1:
            click(dialog.btnCancel);
            break;
          default:
            pressEscape(dialog);
        }
      });
}

void openMakeup(Walk& walk) {
  walk.answerModal<dlgMemoryMakeup>([&] { walk.clickMenuItem("Memory", "Memory Make-up..."); },
                                    [&](dlgMemoryMakeup& dialog) {
                                      // The view can be resized: as small as it goes, or larger.
                                      if (walk.chance(50))
                                        dialog.SetSize(walk.chance(50) ? wxSize(1, 1) : wxSize(1000, 700));
                                      // Escape and the Close button get even chances. The button
                                      // is found by its standard id, so its label does not matter.
                                      if (walk.chance(50))
                                        pressEscape(dialog);
                                      else if (auto* close = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CLOSE)))
                                        click(close);
                                    });
}

// ---- Recent files ----

// The recent files are items of their menu, on when it is.
std::vector<wxString> recentFiles(Walk& walk, ui::RecentList list) {
  return list == ui::RecentList::Corpora ? walk.view().recentCorpora() : walk.view().recentMemories();
}

// The condition openRecent() depends on, used as `available` by both recent-file moves.
bool hasRecent(Walk& walk, ui::RecentList list) { return !recentFiles(walk, list).empty(); }

void openRecent(Walk& walk, ui::RecentList list, Purpose purpose) {
  const std::vector<wxString> files = recentFiles(walk, list);
  // Needs a list that is not empty, since the draw is below its size. `files` is a copy, so it
  // keeps its order while the load below rearranges the window's list.
  const std::size_t k = walk.below(files.size());
  // No chooser opens for a recent entry, so the walk's prompts are told here which file is being
  // loaded. This has to come before the event, because the command runs within ProcessWindowEvent.
  walk.prompts().noteChosen(purpose, walk.choiceFor(files[k].utf8_string()));
  wxCommandEvent event(wxEVT_MENU, walk.view().recentEntryId(list, static_cast<int>(k)));
  event.SetEventObject(&walk.window());
  walk.window().ProcessWindowEvent(event);
}

// ---- Buttons and fields ----

void pressEnter(Walk& walk) {
  // Enter goes to the topic field or the target field with even chances.
  wxTextCtrl& field = walk.chance(50) ? walk.view().topicField() : walk.view().targetField();
  wxCommandEvent enter(wxEVT_TEXT_ENTER, field.GetId());
  enter.SetEventObject(&field);
  // Carries the text of the field in the event, as a real Enter does.
  enter.SetString(field.GetValue());
  field.ProcessWindowEvent(enter);
}

// ---- Files dropped on the window ----

void dropFiles(Walk& walk) {
  // One pool of the corpora, the prepared memories and the memories saved during this walk, so a
  // single draw picks the file and its kind together.
  std::vector<FileChoice> offered = walk.files().corpora();
  offered.insert(offered.end(), walk.files().memories().begin(), walk.files().memories().end());
  offered.insert(offered.end(), walk.savedMemories().begin(), walk.savedMemories().end());
  const FileChoice first = offered[walk.below(offered.size())];
  wxArrayString files;
  files.Add(wxString::FromUTF8(first.path.string()));
  // One drop in ten holds a second file, which can be the same file again. Two files are expected
  // to be refused, whatever they are.
  if (walk.chance(10)) files.Add(wxString::FromUTF8(offered[walk.below(offered.size())].path.string()));
  // The window takes one file between runs; it says why it takes no other.
  const bool taken = files.size() == 1 && !walk.trainingRuns();
  // A file is noted as chosen just when the window is expected to load it; for a refused drop
  // nothing must be noted.
  if (taken) {
    // The `false` ignores case, so a name ending in .MEM counts as a memory too. Other files are
    // noted as a corpus.
    const bool memoryFile = wxString(first.path.extension().string()).IsSameAs(".mem", false);
    walk.prompts().noteChosen(memoryFile ? Purpose::LoadMemory : Purpose::LoadCorpus, first);
  }
  auto* target = dynamic_cast<wxFileDropTarget*>(walk.window().GetDropTarget());
  // Reported as a failure of the walk, and the return keeps the call below from using a null
  // target.
  if (target == nullptr) {
    walk.fail("the window takes no dropped files");
    return;
  }
  // The answer has to match the expectation both ways: refusing a good drop is as much a failure
  // as taking a bad one.
  if (target->OnDropFiles(10, 10, files) != taken)
    walk.fail(taken ? "the window refused one file dropped between runs" : "the window took a file it should refuse");
}

// ---- The output area ----

wxRichTextCtrl& output(Walk& walk) { return walk.view().output(); }

// A random caret position from 0 to the end of the text, both included. With an empty output the
// draw is below 1 and gives 0.
long positionIn(Walk& walk) {
  return static_cast<long>(walk.below(static_cast<std::size_t>(output(walk).GetLastPosition() + 1)));
}

void pointAtOutput(Walk& walk) {
  // Either side can be zero in a very small window; the max(1, ...) below then gives position 0
  // instead of a draw from nothing.
  const wxSize size = output(walk).GetClientSize();
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetPosition(wxPoint(static_cast<int>(walk.below(static_cast<std::size_t>(std::max(1, size.x)))),
                             static_cast<int>(walk.below(static_cast<std::size_t>(std::max(1, size.y))))));
  motion.SetEventObject(&output(walk));
  output(walk).ProcessWindowEvent(motion);
}

void selectInOutput(Walk& walk) {
  const long from = positionIn(walk), to = positionIn(walk);
  // The two ends are drawn independently, so they are put in order first. Equal ends give an empty
  // selection.
  walk.view().select(std::min(from, to), std::max(from, to));
}

// A click somewhere in the text, then typing there: the place is in view.
void typeIntoOutput(Walk& walk) {
  const long position = positionIn(walk);
  output(walk).ShowPosition(position);
  output(walk).SetInsertionPoint(position);
  // The typed word can be empty, in which case just the space is written.
  output(walk).WriteText(typedWord(walk) + " ");
}

// The scroll bar or the wheel: the view moves, the caret stays.
void scrollOutput(Walk& walk) {
  // Holds the height of the content in pixels, in spite of its name, until it is divided into
  // scroll units below. With 1000 pixels and 10 per unit the view moves to a unit from 0 to 99.
  // The inner max prevents a division by zero when no scroll unit is set, and the outer one a draw
  // from nothing when the content is shorter than one unit.
  int lines = 0;
  output(walk).GetVirtualSize(nullptr, &lines);
  int perUnit = 1;
  output(walk).GetScrollPixelsPerUnit(nullptr, &perUnit);
  output(walk).Scroll(
      0, static_cast<int>(walk.below(static_cast<std::size_t>(std::max(1, lines / std::max(1, perUnit))))));
}

void deleteFromOutput(Walk& walk) {
  const long from = positionIn(walk), to = positionIn(walk);
  // Equal positions enclose no text, so there is nothing to remove.
  if (from != to) output(walk).Remove(std::min(from, to), std::max(from, to));
}

// ---- The window's size ----

void resize(Walk& walk) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxSize least = walk.window().GetMinSize();
  // A value from low to high, both included. If the window's minimum is larger than the screen,
  // the count falls to 1 and the result is low: between(800, 600) gives 800.
  auto between = [&](int low, int high) {
    return low + static_cast<int>(walk.below(static_cast<std::size_t>(std::max(1, high - low + 1))));
  };
  walk.window().SetSize(wxSize(between(least.x, screen.width), between(least.y, screen.height)));
}

// Asks for far less than the window can shrink to, so its minimum size decides where it stops.
void shrinkToLeast(Walk& walk) { walk.window().SetSize(wxSize(1, 1)); }

}  // namespace

// Brings the window back to empty, outside the table of random moves. While training runs it just
// stops the run and returns, so it has to be taken again after the run has ended to clear the
// text, the data and the memory.
const Action kClearEverything{.name = "clear everything (measure)", .weight = 0, .run = [](Walk& walk) {
                                if (walk.trainingRuns()) {
                                  walk.view().clickClearText();  // Stop
                                  return;
                                }
                                walk.view().clickClearText();
                                walk.clickMenuItem("Data", "Clear Data");
                                // Answers the question that clearing an unsaved memory raises. The
                                // list is emptied again afterwards, because the question may not
                                // come, and a leftover "Discard" would then answer some later one.
                                walk.prompts().forcedAnswers.push_back("Discard");
                                walk.clickMenuItem("Memory", "Clear Model");
                                walk.prompts().forcedAnswers.clear();
                              }};

const Action kClearLongOutput{
    .name = "Clear Text (long output)", .weight = 0, .run = [](Walk& walk) { walk.view().clickClearText(); }};

// Two conditions, both optional: the named menu item must be enabled, and `available` must agree.
// The recent-file moves name the load item of their menu, so they are off whenever loading is.
bool canTake(Walk& walk, const Action& action) {
  if (action.menu != nullptr && !walk.menuItemEnabled(action.menu, action.item)) return false;
  return action.available == nullptr || action.available(walk);
}

void take(Walk& walk, const Action& action) {
  // A move with its own `run` uses its menu item just as a condition in canTake(); without a
  // `run`, clicking that item is the move.
  if (action.run != nullptr)
    action.run(walk);
  else
    walk.clickMenuItem(action.menu, action.item);
}

const std::vector<Action>& soakActions() {
  // Built at the first call and kept until the program ends, so references to its entries stay
  // good. The members in an entry have to follow the order in which Action declares them, as C++
  // demands of designated initialisers.
  static const std::vector<Action> actions = {
      {.name = "Data > Load Data...", .weight = 8, .menu = "Data", .item = "Load Data..."},
      {.name = "Data > Clear Data", .weight = 2, .menu = "Data", .item = "Clear Data"},
      {.name = "Data > a recent corpus",
       .weight = 3,
       .available = [](Walk& walk) { return hasRecent(walk, ui::RecentList::Corpora); },
       .run = [](Walk& walk) { openRecent(walk, ui::RecentList::Corpora, Purpose::LoadCorpus); },
       .menu = "Data",
       .item = "Load Data..."},
      {.name = "Memory > Train Model", .weight = 9, .menu = "Memory", .item = "Train Model"},
      {.name = "Memory > Load Model...", .weight = 6, .menu = "Memory", .item = "Load Model..."},
      {.name = "Memory > Save Model...", .weight = 5, .menu = "Memory", .item = "Save Model..."},
      {.name = "Memory > Clear Model", .weight = 2, .menu = "Memory", .item = "Clear Model"},
      {.name = "Memory > Prune Model", .weight = 3, .run = openPrune, .menu = "Memory", .item = "Prune Model"},
      {.name = "Memory > Settings...", .weight = 4, .run = openSettings, .menu = "Memory", .item = "Settings..."},
      {.name = "Memory > Memory Make-up...",
       .weight = 2,
       .run = openMakeup,
       .menu = "Memory",
       .item = "Memory Make-up..."},
      {.name = "Memory > a recent memory",
       .weight = 3,
       .available = [](Walk& walk) { return hasRecent(walk, ui::RecentList::Memories); },
       .run = [](Walk& walk) { openRecent(walk, ui::RecentList::Memories, Purpose::LoadMemory); },
       .menu = "Memory",
       .item = "Load Model..."},
      {.name = "Style > Text Color...", .weight = 2, .menu = "Style", .item = "Text Color..."},
      {.name = "Style > Background Color...", .weight = 2, .menu = "Style", .item = "Background Color..."},
      {.name = "Style > Show Where Words Came From",
       .weight = 3,
       .menu = "Style",
       .item = "Show Where Words Came From"},
      {.name = "Style > Show Next Words", .weight = 3, .menu = "Style", .item = "Show Next Words"},
      {.name = "choose a next word",
       .weight = 4,
       .available = [](Walk& walk) { return walk.window().writingAid().panel().shownCount() > 0; },
       .run =
           [](Walk& walk) {
             // Relies on the `available` above: with no words shown, the draw would be from
             // nothing.
             ui::NextWordsPanel& panel = walk.window().writingAid().panel();
             panel.choose(walk.below(panel.shownCount()));
           }},
      {.name = "Help > Help", .weight = 1, .menu = "Help", .item = "Help"},
      {.name = "Help > About", .weight = 1, .menu = "Help", .item = "About"},
      {.name = "type a topic word",
       .weight = 5,
       .run = [](Walk& walk) { walk.view().topicField().SetValue(typedWord(walk)); }},
      {.name = "type a target word",
       .weight = 3,
       .run = [](Walk& walk) { walk.view().targetField().SetValue(typedWord(walk)); }},
      {.name = "Generate",
       .weight = 8,
       .available = [](Walk& walk) { return walk.view().generateButton().IsEnabled(); },
       .run = [](Walk& walk) { walk.view().clickGenerate(); }},
      {.name = "Enter in a word field", .weight = 3, .run = pressEnter},
      {.name = "Clear Text / Stop Training", .weight = 4, .run = [](Walk& walk) { walk.view().clickClearText(); }},
      {.name = "Export...",
       .weight = 3,
       .available = [](Walk& walk) { return walk.view().exportButton().IsEnabled(); },
       .run = [](Walk& walk) { walk.view().clickExport(); }},
      {.name = "drop files", .weight = 3, .run = dropFiles},
      {.name = "point at the output", .weight = 3, .run = pointAtOutput},
      {.name = "select in the output", .weight = 2, .run = selectInOutput},
      {.name = "type into the output", .weight = 2, .run = typeIntoOutput},
      {.name = "delete from the output", .weight = 1, .run = deleteFromOutput},
      {.name = "scroll the output", .weight = 2, .run = scrollOutput},
      {.name = "resize the window", .weight = 3, .run = resize},
      {.name = "shrink the window to its least", .weight = 1, .run = shrinkToLeast},
      {.name = "close the window (Ctrl+Q)", .weight = 1, .run = [](Walk& walk) { walk.closeWindow(); }},
  };
  return actions;
}

}  // namespace corvane::soak
