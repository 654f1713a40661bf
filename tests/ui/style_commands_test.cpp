/*
 * Tests the Style and Help menus through the window's own commands. Each test sets the answers in
 * prompts before it calls choose(), because the dialog is answered while the command runs, and
 * afterwards reads what prompts recorded and how the output control looks. The two colour commands
 * differ in their effect on the text: a new text colour rewrites it without indents, while a new
 * background leaves it as it was. The left indent of 60 from writeIndentedParagraphs() therefore
 * shows which of the two has happened.
 */
#include <wx/filename.h>
#include <wx/richtext/richtextctrl.h>

#include "ui/widgets/platform_colours.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// The left indent serves as a marker here: comparing the text alone would not reveal that it had
// been rewritten.
class StyleCommandsTest : public WindowTest {
 protected:
  // Two paragraphs indented as generated text is written.
  void writeIndentedParagraphs() {
    // The newline is written before the indent ends, so the paragraph is closed while its indent
    // still applies. Each BeginLeftIndent needs its EndLeftIndent, or the second paragraph would
    // start from a style left over from the first.
    for (const char* text : {"first paragraph", "second paragraph"}) {
      view().output().BeginLeftIndent(60);
      view().output().WriteText(text);
      view().output().Newline();
      view().output().EndLeftIndent();
    }
  }
  // The result of GetStyle is not checked, so callers should pass a position that holds text.
  wxRichTextAttr styleAt(long position) {
    wxRichTextAttr style;
    view().output().GetStyle(position, style);
    return style;
  }
};

TEST_F(StyleCommandsTest, ColourDialogsOfferSixteenGreys) {
  for (const char* item : {"Text Color...", "Background Color..."}) {
    // Cleared on each pass, so that the count of one below belongs to this menu item alone.
    prompts.colourRequests.clear();
    choose("Style", item);
    ASSERT_EQ(prompts.colourRequests.size(), 1u);
    const wxColourData& data = prompts.colourRequests[0];
    EXPECT_TRUE(data.GetChooseFull());
    // The custom colours run from black in steps of 16: entry 0 is (0, 0, 0), entry 1 is (16, 16,
    // 16) and entry 15 is (240, 240, 240).
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data.GetCustomColour(i), wxColour(16 * i, 16 * i, 16 * i)) << i;
  }
}

TEST_F(StyleCommandsTest, TextColourRecoloursAllTextAndWhatFollows) {
  writeIndentedParagraphs();
  const wxString text = view().outputText();
  prompts.colour = wxColour(200, 30, 30);
  choose("Style", "Text Color...");

  EXPECT_EQ(view().outputText(), text);
  EXPECT_EQ(styleAt(0).GetTextColour(), *prompts.colour);
  EXPECT_EQ(styleAt(0).GetLeftIndent(), 0) << "rewritten as plain text";
  // Taken before the next write, so that end + 1 falls within the word added after the colour
  // change.
  const long end = view().output().GetLastPosition();
  view().output().SetInsertionPointEnd();
  view().output().WriteText("later");
  EXPECT_EQ(styleAt(end + 1).GetTextColour(), *prompts.colour);
}

// Recolouring rewrites the text, and with nothing to rewrite it must not leave an empty paragraph
// or other content behind.
TEST_F(StyleCommandsTest, TextColourOnEmptyOutputLeavesItEmpty) {
  prompts.colour = *wxBLUE;
  choose("Style", "Text Color...");
  EXPECT_TRUE(view().output().IsEmpty());
}

TEST_F(StyleCommandsTest, BackgroundColourKeepsTextAndSurvivesTextColour) {
  writeIndentedParagraphs();
  const wxString text = view().outputText();
  prompts.colour = wxColour(10, 40, 70);
  choose("Style", "Background Color...");
  EXPECT_EQ(view().output().GetBackgroundColour(), wxColour(10, 40, 70));
  EXPECT_EQ(view().outputText(), text);
  EXPECT_EQ(styleAt(0).GetLeftIndent(), 60);
  // Two short of the text's length still lies in the second paragraph, so both paragraphs are
  // checked for their indent.
  EXPECT_EQ(styleAt(text.length() - 2).GetLeftIndent(), 60);

  // White is readable on this dark background, so the background has no reason to give way as it
  // does in the next test.
  prompts.colour = *wxWHITE;
  choose("Style", "Text Color...");
  EXPECT_EQ(view().output().GetBackgroundColour(), wxColour(10, 40, 70));
}

// Black text on a black background was once taken without a word. The
// colour just chosen stays; the other one becomes readable on it and the
// user is told. A new background keeps the text's indents.
TEST_F(StyleCommandsTest, TheColourNotChosenGivesWayWhenTheTextWouldNotShow) {
  struct Case {
    const char* item;
    wxColour chosen, text, background;  // before the choice
    const char* changed;
  };
  // In the first row black is chosen as background under black text: the background stays black
  // and the text turns light. The last row chooses a light grey text on white, so it is the
  // background that turns dark.
  const Case cases[] = {
      {"Background Color...", *wxBLACK, *wxBLACK, *wxWHITE, "text is now light"},
      {"Background Color...", *wxWHITE, *wxWHITE, *wxBLACK, "text is now dark"},
      {"Text Color...", *wxBLACK, *wxWHITE, *wxBLACK, "background is now light"},
      {"Text Color...", wxColour(220, 220, 220), *wxBLACK, *wxWHITE, "background is now dark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.changed);
    view().output().Clear();
    // The starting colour goes into the default style before the paragraphs are written, so that
    // the text takes it on.
    wxRichTextAttr start;
    start.SetTextColour(c.text);
    view().output().SetDefaultStyle(start);
    view().output().SetBackgroundColour(c.background);
    writeIndentedParagraphs();
    prompts.told.clear();
    prompts.colour = c.chosen;
    choose("Style", c.item);

    // Comparing with a std::string compares the characters; two const char pointers would be
    // compared by address.
    const bool textChosen = c.item == std::string("Text Color...");
    const wxColour text = view().output().GetDefaultStyleEx().GetTextColour();
    const wxColour background = view().output().GetBackgroundColour();
    EXPECT_EQ(textChosen ? text : background, c.chosen);
    // readableOn() returning the text colour unchanged means that it already shows on this
    // background.
    EXPECT_EQ(ui::readableOn(background, text), text);
    EXPECT_EQ(styleAt(0).GetTextColour(), text);
    EXPECT_EQ(styleAt(0).GetLeftIndent(), textChosen ? 0 : 60);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, wxString(" The text would not show on that background, so the ") + c.changed +
                                        ".\n Choose another colour in the Style menu to change it.");
  }
}

TEST_F(StyleCommandsTest, CancelledColourDialogChangesNothing) {
  writeIndentedParagraphs();
  const wxString text = view().outputText();
  const wxColour background = view().output().GetBackgroundColour();
  const wxColour textColour = styleAt(0).GetTextColour();
  for (const char* item : {"Text Color...", "Background Color..."}) {
    choose("Style", item);
    EXPECT_EQ(view().outputText(), text);
    EXPECT_EQ(view().output().GetBackgroundColour(), background);
    EXPECT_EQ(styleAt(0).GetTextColour(), textColour);
    // The indent would be 0 if the command had rewritten the text in its old colour, which the
    // checks above would not notice.
    EXPECT_EQ(styleAt(0).GetLeftIndent(), 60);
  }
}

TEST_F(StyleCommandsTest, HelpOpensTheReadmeInTheDesktopsViewer) {
  prompts.viewerStarts = true;
  choose("Help", "Help");
  ASSERT_EQ(prompts.openedDocuments.size(), 1u);
  const wxFileName readme(prompts.openedDocuments[0]);
  EXPECT_EQ(readme.GetFullName(), "README.md");
  EXPECT_TRUE(readme.FileExists()) << readme.GetFullPath();
  // Once a viewer has started, the message with the path, checked in the next test, must not
  // appear as well.
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(StyleCommandsTest, HelpPointsToTheReadmeWhereNoViewerStarts) {
  choose("Help", "Help");
  // The attempt to open the document is recorded even though no viewer starts; the message follows
  // from that failure.
  ASSERT_EQ(prompts.openedDocuments.size(), 1u);
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "Help");
  const wxString prefix = " For Help and Tutorials please visit:\n ";
  const wxString& text = prompts.told[0].text;
  ASSERT_TRUE(text.StartsWith(prefix)) << text;
  ASSERT_TRUE(text.EndsWith("\n")) << text;
  // What lies between the prefix and the final newline is the path. The prefix has 39 characters,
  // so a message of 60 leaves 60 - 39 - 1 = 20 for it. The two assertions above keep this length
  // from going below zero.
  const wxFileName readme(text.Mid(prefix.length(), text.length() - prefix.length() - 1));
  EXPECT_TRUE(readme.IsAbsolute());
  EXPECT_EQ(readme.GetFullName(), "README.md");
  // DirExists() looks at the directory part of the path, not at the file itself.
  EXPECT_TRUE(readme.DirExists()) << readme.GetFullPath();
}

TEST_F(StyleCommandsTest, AboutNamesProgramAndVersion) {
  choose("Help", "About");
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "About");
  // The version is joined to the name by the preprocessor, so CORVANE_VERSION has to be a string
  // literal.
  EXPECT_TRUE(prompts.told[0].text.Contains("Corvane-nlp " CORVANE_VERSION)) << prompts.told[0].text;
}

}  // namespace
}  // namespace corvane::testing
