/*
 * Checks the settings dialog as a user meets it from the Memory menu: what it shows, how it is
 * laid out, and what each way of leaving it does. The work passed to withSettingsDialog runs while
 * the dialog is open, so the controls are read and changed in there and the effect on the engine
 * is checked after it returns. Settings go from settings() into the controls when the dialog opens
 * and come back through OK; the memory's name travels the same way through txtModelName. Cancel
 * and Default Parameters leave both untouched until OK is clicked.
 */
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "persistence/memory_file.h"
#include "ui/dialogs/settings_dialog.h"
#include "settings_values.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

class SettingsDialogTest : public WindowTest {
 protected:
  void withSettingsDialog(const std::function<void(dlgGenerate&)>& work) {
    withModalDialog<dlgGenerate>("Memory", "Settings...", work);
  }

  // Reads what the controls hold now, which can differ from settings() until OK is clicked.
  static Settings shown(const dlgGenerate& dialog) { return dialog.fromControls(); }
};

TEST_F(SettingsDialogTest, ShowsTheDefaultsAfterStartUp) {
  withSettingsDialog([](dlgGenerate& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Generate Settings");
    expectSameSettings(shown(dialog), defaultSettings);
    EXPECT_EQ(dialog.txtModelName->GetValue(), "unnamed");
    // Fixed values beside the comparison above, which would still pass if defaultSettings itself
    // were changed.
    EXPECT_EQ(dialog.sldLength->GetValue(), 200);
    EXPECT_FALSE(dialog.chkLowerCase->GetValue());
    EXPECT_EQ(dialog.spnMaxCopiedRun->GetValue(), 0) << "no limit";
  });
}

// Run on small screens at a large text size too (tests/ui/CMakeLists.txt).
TEST_F(SettingsDialogTest, FitsTheScreenWithNothingCutOff) {
  // The client area leaves out task bars and the like, so the dialog has to fit into what remains.
  const wxRect screen = wxDisplay(frame).GetClientArea();
  withSettingsDialog([&](dlgGenerate& dialog) {
    EXPECT_TRUE(screen.Contains(dialog.GetScreenRect()))
        << dialog.GetScreenRect().y << " " << dialog.GetSize().y << " on " << screen.height;
    expectNothingClipped(&dialog);
  });
}

TEST_F(SettingsDialogTest, SlidersKeepTheirRanges) {
  const struct {
    // A pointer to member lets the table name the sliders before a dialog exists;
    // `dialog.*range.slider` then picks that slider from the open one.
    wxSlider* dlgGenerate::*slider;
    int min, max;
  } ranges[] = {{&dlgGenerate::sldThreshold, 0, 100},          {&dlgGenerate::sldLength, 0, 200},
                {&dlgGenerate::sldLinkOrder, 0, 5},            {&dlgGenerate::sldSentenceExtension, 10, 100},
                {&dlgGenerate::sldMaxSearch, 100000, 500000}};
  withSettingsDialog([&](dlgGenerate& dialog) {
    for (const auto& range : ranges) {
      EXPECT_EQ((dialog.*range.slider)->GetMin(), range.min);
      EXPECT_EQ((dialog.*range.slider)->GetMax(), range.max);
    }
    EXPECT_EQ(dialog.spnMaxCopiedRun->GetMin(), 0);
    EXPECT_EQ(dialog.spnMaxCopiedRun->GetMax(), 1000000);
    EXPECT_FALSE(dialog.spnMaxCopiedRun->GetToolTipText().empty());
  });
}

// Finds a caption by its exact label among the dialog's direct children. It returns null when
// there is none, so callers check the result before using it.
wxWindow* captionOf(const dlgGenerate& dialog, const wxString& text) {
  for (wxWindow* child : dialog.GetChildren())
    if (dynamic_cast<wxStaticText*>(child) != nullptr && child->GetLabel() == text) return child;
  return nullptr;
}

TEST_F(SettingsDialogTest, CaptionsFormOneColumnAndEveryTrackStartsInTheNext) {
  withSettingsDialog([&](dlgGenerate& dialog) {
    // The controls of each row, first to last: Drafts per Generate shares
    // the row of Max. Copied Run.
    struct Row {
      wxWindow* first;
      wxWindow* last;
      // Has to match the label on the dialog letter for letter, odd spelling included.
      const char* caption;
    };
    const Row rows[] = {{dialog.txtModelName, dialog.txtModelName, "Model Name:"},
                        {dialog.sldThreshold, dialog.sldThreshold, "Threshold:"},
                        {dialog.sldLength, dialog.sldLength, "Length:"},
                        {dialog.spnMaxCopiedRun, dialog.spnDrafts, "Max. Copied Run:"},
                        {dialog.sldLinkOrder, dialog.sldLinkOrder, "Link Order:"},
                        {dialog.sldSentenceExtension, dialog.sldSentenceExtension, "Sen. Extention"},
                        {dialog.sldMaxSearch, dialog.sldMaxSearch, "Max. Search:"}};
    const wxRect first = rows[0].first->GetRect();
    const wxWindow* firstCaption = captionOf(dialog, rows[0].caption);
    ASSERT_NE(firstCaption, nullptr);
    // Below zero, so that a first row starting at y = 0 still counts as lower.
    int previousBottom = -1;
    for (const auto& [window, last, text] : rows) {
      SCOPED_TRACE(text);
      const wxWindow* caption = captionOf(dialog, text);
      ASSERT_NE(caption, nullptr);
      // Spans from the first control of the row to the last. In the row of two that is from
      // spnMaxCopiedRun to spnDrafts, and together they must be as wide as the single control of
      // the first row.
      const wxRect control = window->GetRect().Union(last->GetRect());
      EXPECT_EQ(control.x, first.x);
      EXPECT_EQ(control.width, first.width);
      EXPECT_EQ(caption->GetPosition().x, firstCaption->GetPosition().x);
      // The caption has to end before the controls begin, so the two columns do not overlap.
      EXPECT_LT(caption->GetRect().GetRight(), control.x);
      EXPECT_GT(control.y, previousBottom) << "rows keep their order";
      previousBottom = control.GetBottom();
    }
  });
}

TEST_F(SettingsDialogTest, OkAppliesEveryControlAndRenamesTheMemory) {
  withSettingsDialog([](dlgGenerate& dialog) {
    dialog.putIntoControls(changedSettings());
    // ChangeValue sends no text event, so OK has to read the name from the field itself.
    dialog.txtModelName->ChangeValue("abc");
    click(dialog.btnOk);
    EXPECT_FALSE(dialog.IsModal());
  });
  expectSameSettings(settings(), changedSettings());
  EXPECT_EQ(memory().name(), u"abc");
  EXPECT_EQ(view().info(u"model_name"), "abc");
  EXPECT_TRUE(frame->memoryChanged()) << "a renamed memory asks before it is lost";

  // Opened a second time to show that the dialog fills its controls from the applied settings and
  // the new name.
  withSettingsDialog([](dlgGenerate& dialog) {
    expectSameSettings(shown(dialog), changedSettings());
    EXPECT_EQ(dialog.txtModelName->GetValue(), "abc");
  });
}

TEST_F(SettingsDialogTest, DefaultParametersThenOkRestoresTheDefaultsAndKeepsTheName) {
  // Set directly, without the dialog, so that going back to the defaults is a visible change.
  settings() = changedSettings();
  memory().rename(u"Genesis");
  withSettingsDialog([this](dlgGenerate& dialog) {
    click(dialog.btnDefaultParameters);
    expectSameSettings(settings(), changedSettings());  // nothing applied before OK
    EXPECT_EQ(dialog.txtModelName->GetValue(), "Genesis");
    click(dialog.btnOk);
  });
  expectSameSettings(settings(), defaultSettings);
  EXPECT_EQ(memory().name(), u"Genesis");
  // The name in the field is the one the memory already has, so OK does not mark the memory as
  // changed.
  EXPECT_FALSE(frame->memoryChanged());
}

TEST_F(SettingsDialogTest, ALoadedMemoryKeepsItsNameThroughOkAndASave) {
  TempFolder folder;
  const std::string loaded = (folder.path() / "genesis.mem").string();
  trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
  memory().rename(u"Genesis");
  ASSERT_EQ(saveMemory(memory(), loaded), 1);
  // Without the reset the name could be left over from the training above; after it, the name has
  // to come from the file. The reset before loadMemory further down does the same for the saved
  // file.
  resetEngine();
  view().loadModelFrom(wxString::FromUTF8(loaded));
  ASSERT_EQ(memory().name(), u"Genesis");

  withSettingsDialog([](dlgGenerate& dialog) {
    EXPECT_EQ(dialog.txtModelName->GetValue(), "Genesis");
    click(dialog.btnOk);
  });
  EXPECT_EQ(memory().name(), u"Genesis");
  EXPECT_EQ(view().info(u"model_name"), "Genesis");

  const std::filesystem::path saved = folder.path() / "saved.mem";
  prompts.paths.push_back(toWxPath(saved));
  choose("Memory", "Save Model...");
  resetEngine();
  ASSERT_EQ(loadMemory(memory(), saved.string()), 1);
  EXPECT_EQ(memory().name(), u"Genesis");
}

TEST_F(SettingsDialogTest, CancelAppliesNothing) {
  memory().rename(u"Genesis");
  withSettingsDialog([](dlgGenerate& dialog) {
    // Both the settings and the name are changed in the dialog, so the checks below show that
    // Cancel drops the two alike.
    dialog.putIntoControls(changedSettings());
    dialog.txtModelName->ChangeValue("abc");
    click(dialog.btnCancel);
    EXPECT_FALSE(dialog.IsModal());
  });
  expectSameSettings(settings(), defaultSettings);
  EXPECT_EQ(memory().name(), u"Genesis");
  EXPECT_FALSE(frame->memoryChanged());
}

TEST_F(SettingsDialogTest, NameTakesAtMostTwentyCharactersAndMayBeEmpty) {
  // One character over the limit, exactly at the limit, and none at all.
  const struct {
    wxString typed;
    std::u16string stored;
  } cases[] = {{wxString('n', 21), std::u16string(20, u'n')},
               {wxString('n', 20), std::u16string(20, u'n')},
               {"", u""}};
  for (const auto& c : cases) {
    withSettingsDialog([&](dlgGenerate& dialog) {
      dialog.txtModelName->Clear();
      // Entered one character at a time, as keys arrive: of 21 letters the first 20 stay and the
      // last is not taken. The field is cleared first because it opens with the name from the
      // round before.
      for (wxUniChar typed : c.typed) dialog.txtModelName->WriteText(wxString(typed));
      click(dialog.btnOk);
    });
    EXPECT_EQ(memory().name(), c.stored);
  }
}

}  // namespace
}  // namespace corvane::testing
