// The next-words panel on its own, in a small frame, over a memory trained
// on a few sentences whose continuations can be counted by hand.
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "engine/tokenizer.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/next_words_panel.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

using ui::NextWordsPanel;

// "a " goes on three ways, "my " eleven, "sat" always with a full stop;
// "Selah" ends the text and goes on nowhere.
constexpr std::u16string_view kCorpus =
    u"a cat sat. a cat ran. a cat sat. a dog sat. my ant. my bee. my cow. my doe. my eel. my fox. my gnu. "
    u"my hen. my ibis. my jay. my kiwi. a long antidisestablishmentarianismwithoutend hid. Selah";

class NextWordsPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    memory_ = new Memory;
    testing::trainCorpus(*memory_, defaultSettings, tokenizeToCorpus(kCorpus));
  }
  static void TearDownTestSuite() {
    delete memory_;
    memory_ = nullptr;
  }

  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Next words");
    panel = new NextWordsPanel(frame);
    panel->onChoose([this](const std::u16string& token) { chosen.push_back(token); });
    frame->SetClientSize(panel->GetMinSize());
    frame->Show();
    ASSERT_TRUE(pumpUntil([this] { return frame->IsShownOnScreen(); }));
  }
  void TearDown() override {
    frame->Destroy();
    wxGetApp().deleteDestroyedWindows();
  }

  void follow(std::u16string_view text, bool wideAttention = false) { panel->follow(*memory_, text, wideAttention); }

  std::vector<wxString> rowNames() const {
    std::vector<wxString> names;
    for (std::size_t k = 0; k < panel->shownCount(); ++k) names.push_back(panel->row(k)->GetName());
    return names;
  }

  static Memory* memory_;
  wxFrame* frame = nullptr;
  NextWordsPanel* panel = nullptr;
  std::vector<std::u16string> chosen;
};

Memory* NextWordsPanelTest::memory_ = nullptr;

struct Row {
  std::u16string token;  // what choosing it hands on
  const char* name;      // for screen readers, which also tells what is drawn
};

TEST_F(NextWordsPanelTest, ShowsTheContextAndItsLikeliestContinuations) {
  struct Case {
    std::u16string_view text;
    bool wideAttention;
    const char* context;
    const char* detail;
    std::vector<Row> rows;
  };
  const char* const noTopic = "The walk would start from a topic word.";
  const Case cases[] = {
      {u"", false, "No context: nothing written yet", noTopic, {}},
      {u"a cat x\ny", false, "No context: “x↵y” is unknown", noTopic, {}},
      // An unknown word leaves no context: the space after it is the
      // context, continued by every word that follows a space. Chances are
      // alike (1 in 21), so the most activated come first, then list order.
      {u"zebra ",
       false,
       "Context: “ ”",
       "Order 1: the text's last token; 21 continuations.",
       {{u"my", "1: my, 4.8 percent, seen 12 times"},
        {u"a", "2: a, 4.8 percent, seen 5 times"},
        {u"cat", "3: cat, 4.8 percent, seen 4 times"},
        {u"sat", "4: sat, 4.8 percent, seen 4 times"},
        {u"ran", "5: ran, 4.8 percent, seen 2 times"},
        {u"dog", "6: dog, 4.8 percent, seen 2 times"},
        {u"ant", "7: ant, 4.8 percent, seen 2 times"},
        {u"bee", "8: bee, 4.8 percent, seen 2 times"},
        {u"cow", "9: cow, 4.8 percent, seen 2 times"}}},
      // Wide attention weighs the three words written before four times:
      // 4 in 30 each, 1 in 30 for the others.
      {u"my cat sat zebra ",
       true,
       "Context: “ ”",
       "Order 1: the text's last token; 21 continuations.",
       {{u"my", "1: my, 13 percent, seen 12 times"},
        {u"cat", "2: cat, 13 percent, seen 4 times"},
        {u"sat", "3: sat, 13 percent, seen 4 times"},
        {u"a", "4: a, 3.3 percent, seen 5 times"},
        {u"ran", "5: ran, 3.3 percent, seen 2 times"},
        {u"dog", "6: dog, 3.3 percent, seen 2 times"},
        {u"ant", "7: ant, 3.3 percent, seen 2 times"},
        {u"bee", "8: bee, 3.3 percent, seen 2 times"},
        {u"cow", "9: cow, 3.3 percent, seen 2 times"}}},
      {u"zebra my ",
       false,
       "Context: “ my ”",
       "Order 3: the text's last 3 tokens; 2 continuations.",
       {{u"bee", "1: bee, 50 percent, seen 1 time"}, {u"cow", "2: cow, 50 percent, seen 1 time"}}},
      {u"sat",
       false,
       "Context: “sat”",
       "Order 1: the text's last token; 1 continuation.",
       {{u".", "1: full stop, 100 percent, seen 4 times"}}},
      {u"dog",
       false,
       "Context: “dog”",
       "Order 1: the text's last token; 1 continuation.",
       {{u" ", "1: space, 100 percent, seen 2 times"}}},
      {u"Selah", false, "Context: “Selah”", "No continuation: the walk would end here.", {}},
      {u"", false, "No context: nothing written yet", noTopic, {}},  // fewer rows again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::toWx(c.text).utf8_string());
    follow(c.text, c.wideAttention);
    EXPECT_EQ(panel->contextLine(), wxString::FromUTF8(c.context));
    EXPECT_EQ(panel->detailLine(), c.detail);
    ASSERT_EQ(panel->shownCount(), c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(panel->wordAt(k), c.rows[k].token) << k;
      EXPECT_EQ(panel->row(k)->GetName(), c.rows[k].name);
      EXPECT_TRUE(panel->row(k)->IsShown()) << k;
    }
    for (std::size_t k = c.rows.size(); k < NextWordsPanel::kMaxRows; ++k)
      EXPECT_FALSE(panel->row(k)->IsShown()) << k;
    EXPECT_EQ(panel->wordAt(c.rows.size()), u"");
  }
}

TEST_F(NextWordsPanelTest, ChoosingARowByNumberClickOrKeyHandsOnItsToken) {
  follow(u"zebra ");
  ASSERT_EQ(panel->shownCount(), 9u);
  for (std::size_t k = 0; k <= panel->shownCount(); ++k) {
    chosen.clear();
    panel->choose(k);
    EXPECT_EQ(chosen, k < panel->shownCount() ? std::vector{panel->wordAt(k)} : std::vector<std::u16string>{}) << k;
  }

  // Keyboard only: Tab, Down and Up move between rows, Space and Enter choose.
  chosen.clear();
  panel->row(0)->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return panel->row(0)->HasFocus(); }));
  for (const int key : {WXK_TAB, WXK_DOWN, WXK_SPACE, WXK_UP, WXK_RETURN}) press(key);
  ASSERT_TRUE(pumpUntil([&] { return chosen.size() == 2; }));
  EXPECT_EQ(chosen, (std::vector<std::u16string>{u"cat", u"a"}));

  // A click, with a chooser that writes the token and follows, as the
  // window does: the row clicked is relabelled in its own handler.
  chosen.clear();
  std::u16string text = u"zebra ";
  panel->onChoose([&](const std::u16string& token) {
    chosen.push_back(token);
    text += token;
    follow(text);
  });
  const wxRect target = panel->row(2)->GetScreenRect();
  wxUIActionSimulator mouse;
  mouse.MouseMove(target.GetLeft() + target.width / 2, target.GetTop() + target.height / 2);
  mouse.MouseClick();
  ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::u16string>{u"cat"});
  EXPECT_EQ(panel->contextLine(), wxString::FromUTF8("Context: \u201c cat\u201d"));
  EXPECT_EQ(panel->wordAt(0), u" ");
}

TEST_F(NextWordsPanelTest, NineRowsFitItsMinimumSizeAtAnyTextSizeAndLongTokensDoNotWidenIt) {
  const wxSize normal = panel->GetMinSize();
  for (const double textSize : {1.0, 1.5}) {
    SCOPED_TRACE(textSize);
    if (textSize != 1.0) {
      panel->SetFont(panel->GetFont().Scaled(static_cast<float>(textSize)));
      frame->SetClientSize(panel->GetMinSize());
    }
    const wxSize minimum = panel->GetMinSize();
    ASSERT_TRUE(pumpUntil([&] { return panel->GetSize() == minimum; }));
    // In the text's measures, so that at 150 % text it still fits beside
    // the output area of a 1366x768 screen.
    EXPECT_LE(minimum.x, 40 * panel->GetCharWidth());
    EXPECT_LE(minimum.y, 20 * panel->GetCharHeight());
    if (textSize != 1.0) {
      EXPECT_GT(minimum.y, normal.y) << "grows with the text";
    }
    for (const std::u16string_view text : {u"zebra ", u"a long "}) {
      SCOPED_TRACE(ui::toWx(text).utf8_string());
      follow(text);
      ASSERT_GT(panel->shownCount(), 0u);
      EXPECT_EQ(panel->GetMinSize(), minimum);
      EXPECT_EQ(panel->GetSize(), minimum);
      expectNothingClipped(frame);
      int below = 0;  // the lowest edge of what lies above the next row
      for (wxWindow* child : panel->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) != nullptr) below = std::max(below, child->GetRect().GetBottom());
      for (std::size_t k = 0; k < panel->shownCount(); ++k) {
        const wxRect row = panel->row(k)->GetRect();
        EXPECT_GT(row.y, below) << k;
        EXPECT_GE(row.height, panel->GetCharHeight()) << k;
        below = row.GetBottom();
      }
    }
    EXPECT_EQ(panel->wordAt(0), u"antidisestablishmentarianismwithoutend");
  }
}

// How many pixels of `image` within `rect` lie within `tolerance` of `colour`.
int pixelsNear(const wxImage& image, const wxRect& rect, const wxColour& colour, int tolerance) {
  int count = 0;
  for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
    for (int x = rect.x; x < rect.GetRight() + 1; ++x)
      if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
          std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
          std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
        ++count;
  return count;
}

TEST_F(NextWordsPanelTest, BarsAreAsLongAsTheChancesAndEverythingReadsInLightAndDarkColours) {
  // Wide, so that bars are long enough to compare to a pixel's precision.
  frame->SetClientSize(wxSize(3 * panel->GetMinSize().x, panel->GetMinSize().y));
  follow(u"my cat sat zebra ", true);  // three rows of 4 in 30, six of 1 in 30
  ASSERT_EQ(panel->shownCount(), 9u);
  // Away from the rows, whose tooltips would cover them.
  const wxPoint outside = frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
  wxUIActionSimulator().MouseMove(outside);
  struct Case {
    wxColour text, background;
    wxColour ink;  // what text must be drawn in
  };
  const Case cases[] = {
      {*wxBLACK, *wxWHITE, *wxBLACK},
      {wxColour(235, 235, 235), wxColour(30, 30, 34), wxColour(235, 235, 235)},
      {wxColour(30, 30, 34), wxColour(30, 30, 34), wxColour(240, 240, 240)},  // unreadable text is replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background.GetAsString().utf8_string());
    panel->setColours(c.text, c.background);
    const wxColour bar = ui::chanceBarColour(c.background);
    EXPECT_GE(ui::contrastRatio(bar, c.background), 3.0);
    const wxRect shown = panel->GetScreenRect();
    std::vector<int> barPixels;
    wxImage image;
    screenShows(shown, [&](const wxImage& picture) {
      image = picture;
      barPixels.clear();
      for (std::size_t k = 0; k < panel->shownCount(); ++k) {
        const wxRect row = panel->row(k)->GetScreenRect();
        barPixels.push_back(pixelsNear(image, wxRect(row.GetPosition() - shown.GetPosition(), row.GetSize()), bar, 0));
      }
      return barPixels.back() > 0 && pixelsNear(image, wxRect(image.GetSize()), c.ink, 40) > 200;
    });
    const wxRect all(image.GetSize());
    EXPECT_GT(pixelsNear(image, all, c.background, 0), all.width * all.height / 2);
    EXPECT_GT(pixelsNear(image, all, c.ink, 40), 200) << "text in the readable colour";
    ASSERT_EQ(barPixels.size(), 9u);
    for (std::size_t k = 1; k < 9; ++k) EXPECT_EQ(barPixels[k], barPixels[k < 3 ? 0 : 3]) << k;
    ASSERT_GT(barPixels[3], 0);
    const double ratio = static_cast<double>(barPixels[0]) / barPixels[3];
    EXPECT_NEAR(ratio, 4.0, 0.3) << barPixels[0] << " pixels against " << barPixels[3];
  }
}

TEST(NextWordsPanelColourTest, BarsStandOutFromAnyBackground) {
  for (const wxColour& background : {*wxWHITE, *wxBLACK, wxColour(128, 128, 128), wxColour(90, 120, 200),
                                     wxColour(255, 255, 200), wxColour(20, 40, 80), ui::roleColour(wxSYS_COLOUR_WINDOW)})
    EXPECT_GE(ui::contrastRatio(ui::chanceBarColour(background), background), 3.0) << background.GetAsString();
}

}  // namespace
}  // namespace corvane::testing
