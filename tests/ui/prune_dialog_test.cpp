// Memory > Prune Model: the dialog's counts, what confirming and cancelling
// do to the memory(), the info panel, the make-up view and the growth chart,
// and a pruning that fails.
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <new>
#include <set>

#include "engine/prune.h"
#include "ui/widgets/growth_chart.h"
#include "ui/dialogs/memory_makeup_dialog.h"
#include "ui/dialogs/prune_dialog.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Sets the minimum activation as stepping the control does.
void setMinActivation(dlgPrune& dialog, int value) {
  dialog.spinMinActivation->SetValue(value);
  // SetValue sends no wxEVT_SPINCTRL, so the event is built and handed to the control here.
  // ProcessWindowEvent runs the handlers before it returns, so callers can read the updated labels
  // at once.
  wxSpinEvent event(wxEVT_SPINCTRL, dialog.spinMinActivation->GetId());
  event.SetEventObject(dialog.spinMinActivation);
  event.SetPosition(value);
  dialog.spinMinActivation->ProcessWindowEvent(event);
}

// "kept of total", as the dialog's figures begin.
wxString keptOf(std::size_t kept, std::size_t total) { return wxString::Format("%zu of %zu (", kept, total); }

class PruneDialogTest : public WindowTest {
 protected:
  // Activations from 1 to over 10, with suffix chains cut in the middle.
  void trainSmallModel() {
    settings().threshold = 1;
    trainCorpus(lettersCorpus(u"abcabdabcabeabcabdabcabfabcxbcabcababcabd"));
    view().refreshInfo();
    // The starting point for the tests: a change flagged later then comes from the pruning and not
    // from the training.
    ASSERT_FALSE(frame->memoryChanged());
  }

  void withPruneDialog(const std::function<void(dlgPrune&)>& work) {
    withModalDialog<dlgPrune>("Memory", "Prune Model", work);
  }

  // Goes through the dialog as a user would: the value is set first, then Prune is clicked.
  // Nothing here ends the dialog, so the button itself has to close it.
  void pruneAt(int minActivation) {
    withPruneDialog([&](dlgPrune& dialog) {
      setMinActivation(dialog, minActivation);
      click(dialog.btnPrune);
    });
  }

  // The neurons of each order the make-up view lists, added up.
  long neuronsInTheMakeupView() {
    // Stays -1 if the view never opens, which no sum of rows can give, so a missing dialog isn't
    // mistaken for an empty list.
    long neurons = -1;
    // Queued before the menu command, because the modal dialog holds up the code after choose
    // until it is closed. The queued call runs inside the dialog's own event loop, reads the list
    // and ends it.
    wxTheApp->CallAfter([&] {
      if (auto* view = openModal<dlgMemoryMakeup>()) {
        neurons = 0;
        for (long row = 0; row < view->listOrders->GetItemCount(); ++row)
          neurons += std::stol(view->listOrders->GetItemText(row, 1).ToStdString());
        view->EndModal(wxID_CLOSE);
      }
    });
    choose("Memory", "Memory Make-up...");
    return neurons;
  }
};

TEST_F(PruneDialogTest, CountsFollowTheMinimumActivation) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  const auto links = static_cast<std::size_t>(memory().totals().linkCount);
  withPruneDialog([&](dlgPrune& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Prune Model");
    EXPECT_EQ(dialog.GetParent(), frame);
    EXPECT_EQ(dialog.minActivation(), 2) << "the default";
    EXPECT_EQ(dialog.spinMinActivation->GetMin(), 1);
    EXPECT_EQ(dialog.spinMinActivation->GetMax(), PruneCountTable(memory()).wordsOnlyFrom());
    std::set<std::size_t> distinct;
    // Starts at the default, steps down to 1 and then climbs to the maximum, so the figures must
    // follow in both directions. The maximum has to come last, as the check after the loop reads
    // the labels it leaves.
    for (int n : {2, 1, 3, 5, dialog.spinMinActivation->GetMax()}) {
      SCOPED_TRACE("minimum activation " + std::to_string(n));
      setMinActivation(dialog, n);
      const PruneCounts kept = pruneCounts(memory(), n);
      distinct.insert(kept.neurons);
      // The prefix ends in an opening bracket, so the total is matched whole: "5 of 30 (" doesn't
      // pass for "5 of 300 (".
      EXPECT_TRUE(dialog.lblNeuronsKept->GetLabel().StartsWith(keptOf(kept.neurons, neurons)))
          << dialog.lblNeuronsKept->GetLabel();
      EXPECT_TRUE(dialog.lblLinksKept->GetLabel().StartsWith(keptOf(kept.links, links)))
          << dialog.lblLinksKept->GetLabel();
      EXPECT_EQ(dialog.btnPrune->IsEnabled(), kept.neurons < neurons) << "Prune is off when nothing would go";
    }
    // Five values are tried and at least four must keep different numbers of neurons; if the
    // counts hardly varied, labels that never changed could pass.
    EXPECT_GE(distinct.size(), 4u) << "the cases keep different parts of the memory";
    EXPECT_EQ(dialog.lblNeuronsKept->GetLabel(), wxString::Format("%zu of %zu (%.1f %%)", memory().vocabulary.size(),
                                                                  neurons, 100.0 * memory().vocabulary.size() / neurons))
        << "at the highest minimum activation only the words stay";
  });
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(PruneDialogTest, ScreenReadersReadEachControlByName) {
  trainSmallModel();
  withPruneDialog([&](dlgPrune& dialog) {
    EXPECT_EQ(dialog.spinMinActivation->GetName(), "Minimum activation");
    // The name is compared with the label as it stands now, so the spoken and the drawn figures
    // can't drift apart.
    EXPECT_EQ(dialog.lblNeuronsKept->GetName(), "Neurons kept: " + dialog.lblNeuronsKept->GetLabel());
    EXPECT_EQ(dialog.lblLinksKept->GetName(), "Links kept: " + dialog.lblLinksKept->GetLabel());
    setMinActivation(dialog, 4);
    EXPECT_EQ(dialog.lblNeuronsKept->GetName(), "Neurons kept: " + dialog.lblNeuronsKept->GetLabel())
        << "the name follows the figures";
  });
}

TEST_F(PruneDialogTest, PruneReplacesTheMemoryAndEverythingShowingItFollows) {
  trainSmallModel();
  const std::size_t neuronsBefore = memory().neurons.size();
  const std::int64_t linksBefore = memory().totals().linkCount;
  // The expected figures and the old counts are taken before pruneAt, because afterwards memory()
  // gives the pruned memory.
  const PruneCounts expected = pruneCounts(memory(), 3);
  const std::size_t wordsInCorpus = memory().corpus().size();
  // The chart as a trained memory leaves it.
  view().chart().startFrom(ui::growthPointOf(memory(), 40));
  const std::size_t pointsBefore = view().chart().series().points().size();

  pruneAt(3);

  EXPECT_EQ(memory().neurons.size(), expected.neurons);
  // linkCount is a signed 64-bit number and expected.links is unsigned, so the cast keeps the
  // comparison between like types.
  EXPECT_EQ(static_cast<std::size_t>(memory().totals().linkCount), expected.links);
  // An empty string means no mismatch was found; otherwise the text appears in the failure
  // message.
  EXPECT_EQ(derivedStateMismatch(memory()), "");
  EXPECT_EQ(memory().corpus().size(), wordsInCorpus) << "the corpus stays";
  EXPECT_EQ(view().info(u"total_node"), wxString::Format("%zu", expected.neurons));
  // Opens the view afresh through the menu, so this checks what a user sees after pruning and not
  // the memory a second time.
  EXPECT_EQ(neuronsInTheMakeupView(), static_cast<long>(expected.neurons));
  const std::vector<ui::GrowthPoint>& chart = view().chart().series().points();
  // Pruning must add exactly one point and keep the earlier ones. The new point is compared using
  // the same 40 the chart was started with.
  ASSERT_EQ(chart.size(), pointsBefore + 1);
  EXPECT_EQ(chart.back(), ui::growthPointOf(memory(), 40)) << "the chart falls to the pruned figures";

  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "Memory is pruned");
  EXPECT_EQ(prompts.told[0].text,
            wxString::Format(" %zu neurons and %lld links were removed;\n %zu neurons and %zu links remain.",
                             neuronsBefore - expected.neurons,
                             static_cast<long long>(linksBefore) - static_cast<long long>(expected.links),
                             expected.neurons, expected.links));
  EXPECT_EQ(prompts.told[0].statusLabel, "idle");
  EXPECT_EQ(view().statusLabel(), "idle");
  EXPECT_TRUE(frame->memoryChanged());

  // Closing now asks about the pruned memory().
  prompts.answers.push_back("Cancel");
  // The answer is queued first because Close asks before it returns. Cancel vetoes the closing, so
  // Close gives false and the frame stays for the rest of the test.
  EXPECT_FALSE(frame->Close());
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].caption, "Unsaved Memory");
}

TEST_F(PruneDialogTest, CancelAndEscapeChangeNothing) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  // The neuron count alone would miss a memory replaced by one of equal size; the generation tells
  // the two apart.
  const std::uint64_t generation = memory().generation();
  const std::vector<std::pair<const char*, std::function<void(dlgPrune&)>>> ways = {
      {"Cancel", [](dlgPrune& dialog) { click(dialog.btnCancel); }},
      {"Escape", [](dlgPrune& dialog) {
         // Simulated keys go to the active window, so the dialog must be in front before Escape is
         // pressed.
         dialog.Raise();
         ASSERT_TRUE(pumpUntil([&] { return dialog.IsActive(); }));
         press(WXK_ESCAPE);
         EXPECT_TRUE(pumpUntil([&] { return !dialog.IsModal(); })) << "Escape closed the dialog";
       }}};
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    withPruneDialog([&](dlgPrune& dialog) {
      // Changing the value first makes sure that leaving the dialog also drops a choice that
      // differs from the default.
      setMinActivation(dialog, 5);
      close(dialog);
      EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_EQ(memory().neurons.size(), neurons);
    EXPECT_EQ(memory().generation(), generation) << "the memory was not replaced";
    EXPECT_FALSE(frame->memoryChanged());
    EXPECT_TRUE(prompts.told.empty());
  }
}

// The keyboard alone: Up steps, a typed value counts at once, Enter prunes.
TEST_F(PruneDialogTest, TypedValuesCountAndEnterPrunes) {
  trainSmallModel();
  const PruneCounts atThree = pruneCounts(memory(), 3), atFour = pruneCounts(memory(), 4);
  // With equal counts, the label for 3 would already satisfy the wait for 4, and the typed value
  // would go untested.
  ASSERT_NE(atThree.neurons, atFour.neurons);
  const std::size_t neurons = memory().neurons.size();
  withPruneDialog([&](dlgPrune& dialog) {
    dialog.Raise();
    ASSERT_TRUE(pumpUntil([&] { return dialog.IsActive(); }));
    // Steps from the default 2 to 3 without setting the focus first, so the spin control must have
    // it when the dialog opens.
    press(WXK_UP);
    EXPECT_TRUE(pumpUntil([&] { return dialog.lblNeuronsKept->GetLabel().StartsWith(keptOf(atThree.neurons, neurons)); }))
        << dialog.lblNeuronsKept->GetLabel();
    // Selects the 3 so that the 4 replaces it; otherwise the digit would be added to it, giving 34
    // or 43.
    press('A', wxMOD_CONTROL);
    press('4');
    EXPECT_TRUE(pumpUntil([&] { return dialog.lblNeuronsKept->GetLabel().StartsWith(keptOf(atFour.neurons, neurons)); }))
        << dialog.lblNeuronsKept->GetLabel() << " for " << dialog.spinMinActivation->GetTextValue();
    // Pressed only after the wait for the label, so the typed 4 has been taken in before Enter
    // uses it.
    press(WXK_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return !dialog.IsModal(); })) << "Enter pressed Prune";
  });
  EXPECT_EQ(memory().neurons.size(), atFour.neurons);
}

// Fewer than two neurons are no model, as for Generate and Save.
TEST_F(PruneDialogTest, AnEmptyMemoryIsNotPrunedAndNoDialogOpens) {
  bool opened = false;
  for (const int neurons : {0, 1}) {
    SCOPED_TRACE(neurons);
    // Each pass starts from an emptied engine, so the second one holds just the single neuron
    // added below.
    resetEngine();
    if (neurons == 1) memory().addWordNeuron(u"a");
    // Cleared in each pass, so the count of one further down covers this pass alone.
    prompts.told.clear();
    opened = false;
    // A dialog that opens after all is closed again, so that the test ends.
    wxTheApp->CallAfter([&opened] {
      if (dlgPrune* dialog = openModal<dlgPrune>()) {
        opened = true;
        dialog->EndModal(wxID_CANCEL);
      }
    });
    choose("Memory", "Prune Model");
    // When no dialog opens, nothing has run the queued call yet. Running it here settles `opened`
    // before it is checked and keeps the call from spilling into the next pass.
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Message");
    EXPECT_EQ(prompts.told[0].text, "Model is Empty! Nothing to Prune");
    EXPECT_FALSE(frame->memoryChanged());
  }
}

TEST_F(PruneDialogTest, APruningThatRunsOutOfMemoryIsToldAndKeepsTheMemory) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  const std::uint64_t generation = memory().generation();
  // Replaces the pruning step with one that fails. The return type is spelled out because a lambda
  // that only throws would otherwise return void.
  view().usePruning([](const Memory&, std::int32_t) -> Memory { throw std::bad_alloc(); });
  pruneAt(3);
  EXPECT_EQ(memory().neurons.size(), neurons);
  // Together with the neuron count this shows that the memory is still the same one, not a copy
  // put back after the failure.
  EXPECT_EQ(memory().generation(), generation);
  EXPECT_FALSE(frame->memoryChanged());
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "Message");
  EXPECT_TRUE(prompts.told[0].text.StartsWith(" The memory could not be pruned; the memory is unchanged."))
      << prompts.told[0].text;
  EXPECT_NE(prompts.told[0].text.Find("ran out of memory"), wxNOT_FOUND) << "it says why";
  EXPECT_EQ(view().statusLabel(), "idle");
}

// Run on small screens at a large text size too (tests/ui/CMakeLists.txt).
TEST_F(PruneDialogTest, FitsTheScreenWithNothingCutOff) {
  trainSmallModel();
  // The client area leaves out task bars and panels, so the dialog must fit the part of the screen
  // that is free for windows.
  const wxRect screen = wxDisplay(frame).GetClientArea();
  withPruneDialog([&](dlgPrune& dialog) {
    EXPECT_TRUE(screen.Contains(dialog.GetScreenRect()));
    expectNothingClipped(&dialog);
  });
}

}  // namespace
}  // namespace corvane::testing
