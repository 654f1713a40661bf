// Memory > Memory Make-up...: the neurons of each order and the most
// activated neurons, as the view lists them.
#include <wx/listctrl.h>

#include <limits>
#include <set>

#include "ui/dialogs/memory_makeup_dialog.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

using Rows = std::vector<std::vector<wxString>>;

// Reads the text through the control itself, so the tests compare what a user would see in each
// cell. A list without items gives an empty result, which the empty-memory test relies on.
Rows rowsOf(const wxListCtrl& list) {
  Rows rows;
  for (long row = 0; row < list.GetItemCount(); ++row) {
    std::vector<wxString> cells;
    for (int column = 0; column < list.GetColumnCount(); ++column) cells.push_back(list.GetItemText(row, column));
    rows.push_back(cells);
  }
  return rows;
}

class MemoryMakeupViewTest : public WindowTest {
 protected:
  // Holds copies of the cell texts and the title, so a test can go on comparing them after the
  // dialog has closed.
  struct Shown {
    Rows orders, top;
    wxString title;
  };
  // Opens the view from the menu and reads both lists while it is up.
  Shown openView() {
    Shown shown;
    withModalDialog<dlgMemoryMakeup>("Memory", "Memory Make-up...", [&](dlgMemoryMakeup& view) {
      // Both lists must be read before EndModal, while the dialog and its controls are still up.
      shown = {rowsOf(*view.listOrders), rowsOf(*view.listTop), view.GetTitle()};
      view.EndModal(wxID_CLOSE);
    });
    return shown;
  }
};

TEST_F(MemoryMakeupViewTest, ListsOrdersAndTheMostActivatedNeurons) {
  const std::u16string letters = u"abcabdabceabcab";
  trainCorpus(lettersCorpus(letters));
  const Shown shown = openView();
  EXPECT_EQ(shown.title, "Memory Make-up");

  // Counted from the corpus itself: the distinct letters and letter pairs.
  std::set<std::u16string> singles, pairs;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    singles.insert(letters.substr(i, 1));
    // Without this guard the last position would add a lone letter, because substr shortens at the
    // end. For this text the sets hold 5 letters (a to e) and 7 pairs: ab, bc, ca, bd, da, ce, ea.
    if (i + 1 < letters.size()) pairs.insert(letters.substr(i, 2));
  }
  // Stops the test before the rows for orders 1 and 2 are indexed below.
  ASSERT_GE(shown.orders.size(), 2u);
  const double share = 100.0 * static_cast<double>(singles.size()) / memory().statistics().neuronCount;
  EXPECT_EQ(shown.orders[0], (std::vector<wxString>{"1", wxString::Format("%zu", singles.size()),
                                                    wxString::Format("%.2f %%", share)}));
  EXPECT_EQ(shown.orders[1][1], wxString::Format("%zu", pairs.size()));
  long neurons = 0;
  for (const auto& row : shown.orders) neurons += std::stol(row[1].ToStdString());
  // The second column must add up to the whole memory, so an order left out or listed twice shows
  // here.
  EXPECT_EQ(neurons, memory().statistics().neuronCount);

  ASSERT_EQ(shown.top.size(), std::min<std::size_t>(dlgMemoryMakeup::kTopCount, memory().neurons.size()));
  // Starting at the largest value lets the first row pass; after that activations may stay equal
  // but never rise.
  long previous = std::numeric_limits<long>::max();
  for (const auto& row : shown.top) {
    const long activation = std::stol(row[0].ToStdString());
    EXPECT_LE(activation, previous);
    previous = activation;
    // Each token is a single letter here, so the text's length must equal the order in column 1,
    // and the text must occur unbroken in the corpus.
    const std::u16string tokens = ui::toU16(row[2]);
    EXPECT_EQ(tokens.size(), std::stoul(row[1].ToStdString())) << "one letter per token";
    EXPECT_NE(letters.find(tokens), std::u16string::npos) << row[2];
  }
}

TEST_F(MemoryMakeupViewTest, ShowsSpacesAndLineBreaksAsVisibleMarks) {
  Corpus corpus;
  for (const char16_t* token : {u"a", u" ", u"a", u"\n", u"a", u" ", u"a", u"\n"}) corpus.append(token);
  trainCorpus(corpus);
  const Shown shown = openView();
  std::set<wxString> tokens;
  // Whole cells are collected, so the checks below need a row showing the mark alone, not one
  // where it stands among other tokens.
  for (const auto& row : shown.top) tokens.insert(row[2]);
  EXPECT_TRUE(tokens.contains(L"\u00b7")) << "a space";
  EXPECT_TRUE(tokens.contains(L"\u21b5")) << "a line break";
}

// Headings were cut to "Ord" and "Activ" where the figures below them are
// narrower; a column now fits both, and the list fits its columns.
TEST_F(MemoryMakeupViewTest, ColumnsShowTheirHeadingsAndCellsWhole) {
  // Made-up figures with wide numbers under short headings; the total passed below is their sum, 7
  // + 123456789 = 123456796.
  const std::vector<OrderCount> orders = {{1, 7}, {2, 123456789}};
  const std::vector<ActiveNeuron> top = {{9, 2000000000, 3, u"abc"}, {0, 5, 1, u"a"}};
  // Empty lists leave the headings alone to set the widths; filled ones let the cells compete with
  // them.
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "filled");
    dlgMemoryMakeup view(frame, empty ? std::vector<OrderCount>{} : orders, 123456796,
                         empty ? std::vector<ActiveNeuron>{} : top);
    for (wxListCtrl* list : {view.listOrders, view.listTop}) {
      int total = 0;
      for (int column = 0; column < list->GetColumnCount(); ++column) {
        wxListItem heading;
        // GetColumn fills in only the fields named in the mask, so without this the heading would
        // come back empty.
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, heading);
        int widest = list->GetTextExtent(heading.GetText()).x;
        for (long row = 0; row < list->GetItemCount(); ++row)
          widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, column)).x);
        // Strictly wider, because a column exactly as wide as its text leaves no room for the
        // cell's margins.
        EXPECT_GT(list->GetColumnWidth(column), widest) << heading.GetText();
        total += list->GetColumnWidth(column);
      }
      EXPECT_LE(total, list->GetClientSize().x) << list->GetName();
    }
  }
}

TEST_F(MemoryMakeupViewTest, EmptyMemoryShowsEmptyLists) {
  const Shown shown = openView();
  EXPECT_TRUE(shown.orders.empty());
  EXPECT_TRUE(shown.top.empty());
}

}  // namespace
}  // namespace corvane::testing
