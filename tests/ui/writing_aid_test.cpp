// Write with the memory: the next-words panel beside the output area, as the
// user toggles it, types, and chooses words.
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/next_words.h"
#include "engine/random.h"
#include "engine/walk.h"
#include "persistence/corpus_reader.h"
#include "ui/widgets/next_words_panel.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/writing_aid.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

class WritingAidTest : public WindowTest {
 protected:
  void trainSample() {
    loadCorpusFile(memory(), samplePath(), false);
    runTraining(memory(), trainingOptionsOf(settings()));
    view().session().modelReplaced();
  }
  ui::NextWordsPanel& panel() { return frame->writingAid().panel(); }
  bool menuChecked() { return view().menuBar().FindItem(view().menuBar().FindMenuItem("Style", "Show Next Words"))->IsChecked(); }
  // The likeliest next token after `text`, as the engine finds it.
  std::u16string likeliestAfter(const std::u16string& text) {
    const NextWords next = nextWords(memory(), text, NextWordsOptions{.limit = 1});
    if (next.continuations.empty()) return {};
    return *memory().tokenOf(next.continuations[0].word);
  }
  // Waits until the panel shows the continuations of `text`.
  bool panelFollows(const std::u16string& text) {
    const std::u16string expected = likeliestAfter(text);
    return pumpUntil([&] { return !expected.empty() && panel().shownCount() > 0 && panel().wordAt(0) == expected; });
  }
};

TEST_F(WritingAidTest, TheStyleMenuShowsAndHidesThePanelAndTheChoiceIsRemembered) {
  TempFolder folder;
  const wxString kept = toWxPath(folder.path() / "kept.conf");
  frame->rememberIn(kept);
  EXPECT_FALSE(panel().IsShown());
  const int outputWidth = view().output().GetSize().x;

  toggle("Style", "Show Next Words");
  EXPECT_TRUE(panel().IsShown());
  EXPECT_TRUE(menuChecked());
  EXPECT_LT(view().output().GetSize().x, outputWidth) << "the panel stands beside the output area";
  expectNothingClipped(frame);
  EXPECT_TRUE(ui::readRememberedState(kept).showNextWords);

  frame->Destroy();
  wxGetApp().deleteDestroyedWindows();
  frame = createMainWindow(prompts);
  frame->rememberIn(kept);
  frame->Show();
  EXPECT_TRUE(panel().IsShown());
  EXPECT_TRUE(menuChecked());

  toggle("Style", "Show Next Words");
  EXPECT_FALSE(panel().IsShown());
  EXPECT_FALSE(ui::readRememberedState(kept).showNextWords);
}

TEST_F(WritingAidTest, FollowsTheTextBeforeTheCaretAndInsertsTheWordChosen) {
  trainSample();
  toggle("Style", "Show Next Words");
  const std::u16string start = u"In the beginning God created";
  view().output().SetFocus();
  view().output().WriteText(ui::toWx(start));
  ASSERT_TRUE(panelFollows(start)) << "shown: " << panel().contextLine();

  // The caret moved back to the middle: the panel reads the text before it.
  const std::u16string before = u"In the beginning";
  view().output().SetInsertionPoint(static_cast<long>(before.size()));
  // As the arrow key that moved it would tell.
  wxKeyEvent keyUp(wxEVT_KEY_UP);
  view().output().ProcessWindowEvent(keyUp);
  ASSERT_TRUE(panelFollows(before));

  // Alt+1 inserts the likeliest word at the caret, and the panel goes on.
  view().output().SetInsertionPointEnd();
  view().output().ProcessWindowEvent(keyUp);
  ASSERT_TRUE(panelFollows(start));
  const std::u16string first = panel().wordAt(0);
  press('1', wxMOD_ALT);
  ASSERT_TRUE(pumpUntil([&] { return view().outputText() == ui::toWx(start + first); })) << view().outputText();
  EXPECT_TRUE(panelFollows(start + first));

  // A click on a row does the same as its number.
  const std::u16string second = panel().wordAt(1);
  ASSERT_FALSE(second.empty());
  panel().choose(1);
  EXPECT_EQ(view().outputText(), ui::toWx(start + first + second));
}

TEST_F(WritingAidTest, FollowsEitherWordFieldWhileItHasTheFocus) {
  trainSample();
  toggle("Style", "Show Next Words");
  view().output().WriteText("In the beginning God created");
  struct Case {
    const char* name;
    wxTextCtrl* field;
    wxTextCtrl* other;
  };
  const Case cases[] = {{"topic", &view().topicField(), &view().targetField()},
                        {"target", &view().targetField(), &view().topicField()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.other->ChangeValue("Abraham");
    c.field->SetFocus();
    c.field->ChangeValue("And God");
    c.field->SetInsertionPointEnd();
    c.field->WriteText(" said");
    ASSERT_TRUE(panelFollows(u"And God said") && panel().contextLine().Contains("said")) << panel().contextLine();
    panel().choose(0);
    EXPECT_EQ(c.field->GetValue(), ui::toWx(u"And God said" + likeliestAfter(u"And God said")).Left(24));
    EXPECT_EQ(c.other->GetValue(), "Abraham") << "the other field is left alone";
    EXPECT_EQ(view().outputText(), "In the beginning God created") << "the output area is left alone";
  }
}

// Alt+number, or a click on a row, puts the word in at the field's caret
// and leaves nothing selected: the next word goes in after it.
TEST_F(WritingAidTest, WordsChosenForAWordFieldGoInOneAfterAnother) {
  trainSample();
  toggle("Style", "Show Next Words");
  wxUIActionSimulator mouse;
  for (wxTextCtrl* field : {&view().topicField(), &view().targetField()}) {
    SCOPED_TRACE(field == &view().topicField() ? "topic" : "target");
    field->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return field->HasFocus(); }));
    field->ChangeValue("");
    field->WriteText("Abraham");
    std::u16string expected = u"Abraham";
    ASSERT_TRUE(panelFollows(expected));
    for (const int step : {1, 2, 3}) {
      SCOPED_TRACE(step);
      const std::size_t row = std::min<std::size_t>(step == 3 ? 1 : step, panel().shownCount()) - 1;
      const std::u16string word = panel().wordAt(row);
      ASSERT_FALSE(word.empty());
      // Away from the rows, whose tooltips would take a click, and within
      // the window, which has the keys while the pointer is on it.
      mouse.MouseMove(field->GetScreenRect().GetPosition() + wxPoint(2, 2));
      if (step < 3) {
        press('1' + static_cast<int>(row), wxMOD_ALT);
      } else {
        // A row takes the focus when it is clicked.
        const wxRect target = panel().row(row)->GetScreenRect();
        mouse.MouseMove(target.GetLeft() + target.width / 2, target.GetTop() + target.height / 2);
        mouse.MouseClick();
      }
      expected += word;
      ASSERT_TRUE(pumpUntil([&] { return field->GetValue() == ui::toWx(expected) && field->HasFocus(); }))
          << field->GetValue();
      long from = 0, to = 0;
      field->GetSelection(&from, &to);
      EXPECT_EQ(from, to) << "selected from " << from << " to " << to;
      EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
      ASSERT_TRUE(panelFollows(expected));
    }
  }
}

// The paragraph breaks the window writes are no text of the memory's: at
// the end of a generated paragraph the panel offers what the walk would
// have written next.
TEST_F(WritingAidTest, AtTheEndOfAGeneratedPassageOffersWhatItsWalkWouldWriteNext) {
  trainSample();
  toggle("Style", "Show Next Words");
  settings().length = 30;
  std::vector<GeneratedPassage> walks;
  for (const std::uint32_t seed : {7u, 8u}) {
    RandomSources random(seed);
    random.classic.next();  // the animation's length
    GeneratedText text = generateText(memory(), random, settings(), u"God", u"", GenerationOptions{.orders = true});
    ASSERT_EQ(text.passages.size(), 1u);
    walks.push_back(std::move(text.passages[0]));
    view().random().seed(seed);
    view().generate("God");
  }
  // The panel's rows against the continuations of where `walk` ended.
  const auto showsEndOf = [&](const GeneratedPassage& walk) {
    const NextWords next = nextWords(memory(), std::span<const NeuronId>(walk.words));
    // Read from its start, a walk's own tokens lead where it went.
    EXPECT_EQ(memory().at(contextReached(memory(), walk.words)).order, walk.orders.back() + 1);
    const std::size_t rows = std::min(next.continuations.size(), ui::NextWordsPanel::kMaxRows);
    return pumpUntil([&] {
      if (panel().shownCount() != rows || rows == 0) return false;
      for (std::size_t k = 0; k < rows; ++k)
        if (panel().wordAt(k) != *memory().tokenOf(next.continuations[k].word)) return false;
      return true;
    });
  };
  wxRichTextCtrl& output = view().output();
  output.SetFocus();
  const auto moveCaret = [&](long position) {
    output.SetInsertionPoint(position);
    wxKeyEvent keyUp(wxEVT_KEY_UP);  // as the arrow key that moved it would tell
    output.ProcessWindowEvent(keyUp);
  };
  const long firstEnd = static_cast<long>(ui::toWx(decodeTokens(memory(), walks[0].words)).length());
  struct Case {
    const char* where;
    long caret;
    std::size_t walk;
  };
  const Case cases[] = {{"after the last paragraph's break", output.GetLastPosition(), 1},
                        {"after the first paragraph's break", firstEnd + 1, 0},
                        {"before the first paragraph's break", firstEnd, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    moveCaret(c.caret);
    EXPECT_TRUE(showsEndOf(walks[c.walk])) << panel().contextLine() << " " << panel().detailLine();
  }
  // Typed after the break, the text is the user's again.
  moveCaret(output.GetLastPosition());
  output.WriteText("zzyzx");
  ASSERT_TRUE(pumpUntil([&] { return panel().contextLine().Contains("zzyzx"); })) << panel().contextLine();
}

TEST_F(WritingAidTest, SaysNoContextForAnEmptyMemoryOrAnUnknownWord) {
  toggle("Style", "Show Next Words");
  view().output().SetFocus();
  view().output().WriteText("In the beginning");
  ASSERT_TRUE(pumpUntil([&] { return panel().contextLine().Lower().Contains("no context"); }))
      << panel().contextLine();
  EXPECT_EQ(panel().shownCount(), 0u);

  trainSample();
  view().output().WriteText(" zzyzx");
  ASSERT_TRUE(pumpUntil([&] { return panel().contextLine().Contains("zzyzx"); })) << panel().contextLine();
  EXPECT_EQ(panel().shownCount(), 0u);
}

}  // namespace
}  // namespace corvane::testing
