// Training from the window: the worker thread, its progress and finish
// events, Stop, closing during a run, and the refusals.
#include <atomic>
#include <new>

#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>

#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// A training loop that pauses after its first batch until the test has had
// its say (Stop, Close) or lets it go on.
std::atomic<bool> firstBatchDone{false};
// Both flags are atomic because the worker's thread and the test's thread share them. They stand
// outside the fixture because the loop is a plain function that carries no state, so SetUp() has
// to reset them for each test.
std::atomic<bool> released{false};

// The training itself is the engine's; only the observer is wrapped. A test ends the pause either
// by setting released, after which the run goes on, or through a stop request.
TrainingOutcome pausingAfterFirstBatch(Memory& m, const TrainingOptions& options, std::stop_token stop,
                                       const TrainingObserver& observer) {
  // The window's observer is called first, so the progress of batch 1 is reported before the
  // worker pauses.
  return runTraining(m, options, stop, [&](const TrainingProgress& progress) {
    observer(progress);
    // Batches count from 1, and later ones pass without a pause.
    if (progress.batch != 1) return;
    // Set before the wait begins, since the test waits for this flag before it acts.
    firstBatchDone = true;
    while (!released && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

TrainingOutcome failingAfterFirstBatch(Memory& m, const TrainingOptions& options, std::stop_token stop,
                                       const TrainingObserver& observer) {
  // The exception is thrown after batch 1 has been trained and reported, so the memory holds
  // exactly that batch when the run fails.
  return runTraining(m, options, stop, [&](const TrainingProgress& progress) {
    observer(progress);
    throw std::bad_alloc();
  });
}

// The neuron count training `corpus` gives after `batches` batches.
std::size_t neuronsAfter(const Corpus& corpus, std::size_t batches) {
  // A memory of its own, trained batch by batch without window or worker, gives the tests a count
  // to compare the window's run with.
  Memory memory;
  memory.replaceCorpus(corpus);
  const std::vector<TrainingBatch> list = splitIntoBatches(static_cast<std::int32_t>(corpus.size()));
  // The second condition caps the count at the batches there are, so callers pass 1000 to mean the
  // whole sample.
  for (std::size_t k = 0; k < batches && k < list.size(); ++k)
    trainBatch(memory, trainingOptionsOf(defaultSettings), list[k].begin, list[k].end);
  const std::size_t neurons = memory.neurons.size();
  return neurons;
}

class TrainingTaskTest : public WindowTest {
 protected:
  // The window has to exist before its button can be asked for a colour, and the colour is taken
  // here because a run changes it to red.
  void SetUp() override {
    WindowTest::SetUp();
    firstBatchDone = false;
    released = false;
    restingButtonColour = view().clearTextButton().GetForegroundColour();
  }
  // The file is loaded past the window's own command, so the window's figures have to be refreshed
  // by hand.
  void loadSample() {
    loadCorpusFile(memory(), samplePath(), false);
    view().refreshInfo();
  }
  // Loads the sample and returns how many neurons `batches` of it give.
  std::size_t loadSampleAndCountNeuronsAfter(std::size_t batches) {
    // The corpus is copied out and set again after the count, so the window's run starts from the
    // same tokens the count was made with.
    loadSample();
    const Corpus corpus = memory().corpus();
    const std::size_t neurons = neuronsAfter(corpus, batches);
    memory().replaceCorpus(corpus);
    return neurons;
  }
  // Starts a run that pauses after its first batch, and waits for that.
  void trainUntilPausedAfterFirstBatch() {
    // The loop has to be in place before the run starts. On return the worker is held inside the
    // observer call for batch 1, so the test can look at a busy window without racing the run's
    // end.
    view().useTrainingLoop(&pausingAfterFirstBatch);
    train();
    ASSERT_TRUE(pumpUntil([] { return firstBatchDone.load(); }));
  }
  void train() { choose("Memory", "Train Model"); }

  // The Clear Text button doubles as the stop button: during a run it carries another label and a
  // red text, and clicking it requests the stop.
  void expectBusy() {
    for (size_t menu = 0; menu < 4; ++menu) EXPECT_FALSE(view().menuBar().IsEnabledTop(menu)) << menu;
    EXPECT_FALSE(view().generateButton().IsEnabled());
    EXPECT_FALSE(view().exportButton().IsEnabled());
    EXPECT_EQ(view().clearTextButton().GetLabel(), "Stop Training");
    EXPECT_EQ(view().clearTextButton().GetForegroundColour(), wxColour(200, 0, 0));
    EXPECT_TRUE(view().gauge().IsShown());
    EXPECT_EQ(view().gauge().GetSize(), wxSize(150, 10));
  }
  // The counterpart of expectBusy(): whatever a run switched off or relabelled has to be back,
  // however the run ended.
  void expectIdle() {
    for (size_t menu = 0; menu < 4; ++menu) EXPECT_TRUE(view().menuBar().IsEnabledTop(menu)) << menu;
    EXPECT_TRUE(view().generateButton().IsEnabled());
    EXPECT_TRUE(view().exportButton().IsEnabled());
    EXPECT_EQ(view().clearTextButton().GetLabel(), "Clear Text");
    EXPECT_EQ(view().clearTextButton().GetForegroundColour(), restingButtonColour);
    EXPECT_FALSE(view().gauge().IsShown());
    EXPECT_EQ(view().statusLabel(), "idle");
    EXPECT_FALSE(view().trainingRunBusy());
    EXPECT_EQ(view().robotsShown(), std::vector<int>{0});
  }
  wxColour restingButtonColour;

  // The run's closing messages: exactly one, whatever was still queued.
  void expectOneClosingMessage(const wxString& text) {
    // The last message is printed when the count is wrong; the test for empty keeps back() from
    // being called on an empty list.
    ASSERT_EQ(prompts.told.size(), 1u) << (prompts.told.empty() ? wxString() : prompts.told.back().text);
    EXPECT_EQ(prompts.told[0].text, text);
    EXPECT_EQ(prompts.told[0].caption, "Message");
    EXPECT_EQ(prompts.told[0].statusLabel, "idle") << "the window is restored before the message";
  }
};

TEST_F(TrainingTaskTest, CompletedRunTrainsEveryBatchAndRestoresTheWindow) {
  const std::size_t expected = loadSampleAndCountNeuronsAfter(1000);

  train();
  // Checked before waiting for the end, so the command itself must already have put the window
  // into its busy state.
  expectBusy();
  waitForRunEnd();

  expectOneClosingMessage("Training Complete!");
  expectIdle();
  EXPECT_EQ(memory().neurons.size(), expected);
  // The gauge is hidden by now but keeps its last value, which shows that progress reached the
  // end.
  EXPECT_EQ(view().gauge().GetValue(), 100);
  EXPECT_EQ(view().info(u"total_node"), ui::toWx(memoryInfo(memory()).at(u"total_node")));
}

TEST_F(TrainingTaskTest, StopEndsTheRunAfterTheCurrentBatch) {
  const std::size_t afterOneBatch = loadSampleAndCountNeuronsAfter(1);
  trainUntilPausedAfterFirstBatch();
  // The stop request also ends the pause, so released stays false here.
  view().clickClearText();
  waitForRunEnd();

  expectOneClosingMessage("Training Stopped!");
  expectIdle();
  EXPECT_EQ(memory().neurons.size(), afterOneBatch) << "the memory keeps the batch trained before the stop";
}

TEST_F(TrainingTaskTest, ASecondRunAfterACompletedOneCanBeStopped) {
  loadSample();
  train();
  waitForRunEnd();
  const std::size_t afterFirstRun = memory().neurons.size();
  prompts.told.clear();

  // The first run used the window's own loop, which never touches firstBatchDone, so the flag is
  // still false and the wait is for this run's first batch.
  trainUntilPausedAfterFirstBatch();
  view().clickClearText();
  waitForRunEnd();

  expectOneClosingMessage("Training Stopped!");
  expectIdle();
  // Training the same text again may add no neurons, so an equal count is accepted.
  EXPECT_GE(memory().neurons.size(), afterFirstRun);
}

TEST_F(TrainingTaskTest, DroppedFilesAreRefusedDuringARun) {
  loadSample();
  trainUntilPausedAfterFirstBatch();
  const std::size_t corpusSize = memory().corpus().size();
  // The drop target is called directly, so no drag with the mouse is needed.
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  for (const char* file : {"x.mem", "x.txt"})
    EXPECT_FALSE(target->OnDropFiles(10, 10, wxArrayString(1, &file))) << file;
  ASSERT_EQ(prompts.told.size(), 2u);
  EXPECT_EQ(prompts.told[0].text, "A training run is active: stop it before loading a file.");
  EXPECT_EQ(memory().corpus().size(), corpusSize);
  expectBusy();

  // The paused worker would otherwise wait on: nothing in this test sets released.
  view().clickClearText();
  waitForRunEnd();
}

TEST_F(TrainingTaskTest, TheMenusShortcutsAreOffDuringARun) {
  loadSample();
  trainUntilPausedAfterFirstBatch();
  frame->Raise();
  view().topicField().SetFocus();
  // The keys go to the focused window, so the focus has to have arrived before the first one is
  // pressed.
  ASSERT_TRUE(pumpUntil([this] { return wxWindow::FindFocus() == &view().topicField(); }));
  const std::pair<int, int> shortcuts[] = {
      {'S', wxMOD_CONTROL}, {'O', wxMOD_CONTROL}, {'O', wxMOD_CONTROL | wxMOD_SHIFT}, {'T', wxMOD_CONTROL}};
  for (const auto& [key, modifiers] : shortcuts) press(key, modifiers);
  // Waits until the keys have been handled; without it the checks for no chooser and no message
  // could pass before the shortcuts had any chance to act.
  ASSERT_TRUE(keysHandled(&view().topicField()));
  EXPECT_TRUE(prompts.pathRequests.empty()) << "no file chooser opened during the run";
  EXPECT_TRUE(prompts.told.empty());
  expectBusy();
  view().clickClearText();
  waitForRunEnd();
}

TEST_F(TrainingTaskTest, GaugeIsDrawnDuringARunAndGoneAfterIt) {
  loadSample();
  // A strip without height would make the comparisons below meaningless.
  ASSERT_GT(gaugeStrip().height, 0);
  EXPECT_TRUE(screenShows(gaugeStrip(), isPlain)) << "no gauge before the run";

  // The pause keeps the run at one point while the screen is read, so the gauge cannot vanish in
  // between.
  trainUntilPausedAfterFirstBatch();
  EXPECT_TRUE(screenShows(gaugeStrip(), [](const wxImage& strip) { return !isPlain(strip); }))
      << "the gauge shows the run's progress";

  view().clickClearText();
  waitForRunEnd();
  EXPECT_TRUE(screenShows(gaugeStrip(), isPlain)) << "no gauge after the run";
}

TEST_F(TrainingTaskTest, ClearTextButtonClearsTheOutputWhenNoRunIsActive) {
  view().output().WriteText("some text");
  view().clickClearText();
  EXPECT_TRUE(view().output().IsEmpty());
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(TrainingTaskTest, AFailingBatchEndsTheRunLikeAStopWithTheReason) {
  const std::size_t afterOneBatch = loadSampleAndCountNeuronsAfter(1);
  view().useTrainingLoop(&failingAfterFirstBatch);

  train();
  waitForRunEnd();

  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_TRUE(prompts.told[0].text.StartsWith("Training Stopped!")) << prompts.told[0].text;
  EXPECT_NE(prompts.told[0].text.Find("ran out of memory"), wxNOT_FOUND) << prompts.told[0].text;
  expectIdle();
  EXPECT_EQ(memory().neurons.size(), afterOneBatch);
  // The order sum counted afresh must match the total the memory keeps, so the failure has not
  // left the two apart.
  EXPECT_EQ(countTotals(memory()).orderSum, memory().totals().orderSum);
}

TEST_F(TrainingTaskTest, ClosingDuringARunAsksThenStopsAfterTheCurrentBatchWithoutAWord) {
  const std::size_t afterOneBatch = loadSampleAndCountNeuronsAfter(1);
  trainUntilPausedAfterFirstBatch();
  // The answer is queued first because Close() asks its question before it returns.
  prompts.answers.push_back("Discard");
  EXPECT_TRUE(frame->Close());
  // The run is already over when Close() returns, so the worker no longer changes the memory that
  // is read next.
  EXPECT_FALSE(view().trainingRunBusy());
  EXPECT_EQ(memory().neurons.size(), afterOneBatch);
  // The run's finish event is still queued, as in the program's own loop.
  settle();
  EXPECT_TRUE(prompts.told.empty()) << "the closed window shows no closing message: " << prompts.told[0].text;
  // The closed window is deleted here, after the last use of view(). Both pointers are then
  // cleared so that nothing later reaches the deleted window through them.
  wxGetApp().deleteDestroyedWindows();
  frame = nullptr;
  prompts.window = nullptr;
}

TEST_F(TrainingTaskTest, CancellingTheCloseLetsTheRunGoOn) {
  const std::size_t allBatches = loadSampleAndCountNeuronsAfter(1000);
  trainUntilPausedAfterFirstBatch();
  prompts.answers.push_back("Cancel");
  EXPECT_FALSE(frame->Close());
  ASSERT_EQ(prompts.asked.size(), 1u);
  expectBusy();
  // No stop was requested, so this flag is what lets the worker leave its pause and train the
  // remaining batches.
  released = true;
  waitForRunEnd();
  expectOneClosingMessage("Training Complete!");
  EXPECT_EQ(memory().neurons.size(), allBatches);
}

TEST_F(TrainingTaskTest, RefusesSmallCorporaAndFullMemories) {
  struct Case {
    std::size_t corpusTokens;
    std::size_t neurons;
    const char* caption;
    const char* text;
  };
  // 9999 tokens is one below the least accepted. The second case has just enough tokens to pass
  // that check, so its refusal comes from the neuron count.
  const Case cases[] = {
      {9999, 0, "Small Data Size", " Cannot train on small text! \n\n Your should load at least 10000 words"},
      {10000, 20000002, "Maximum Limit Reached", "Model reached the Maximum Limit!\n It has > 20 Million Neurons!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    resetEngine();
    memory().replaceCorpus(alternatingCorpus(c.corpusTokens, 2));
    // The records are only resized, which reaches the neuron limit without training.
    rebuildModel([&](MemoryBuilder& b) { b.records().resize(c.neurons); });
    prompts.told.clear();
    train();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, c.caption);
    EXPECT_EQ(prompts.told[0].text, c.text);
    // The refusal has to come before a worker is started, so there is no run to wait for.
    EXPECT_FALSE(view().workerStarted());
    expectIdle();
    memory().clear();
  }
}

// The accepted side of the limit whose refused side, 9999, is tested above.
TEST_F(TrainingTaskTest, ACorpusOfExactlyTenThousandTokensTrainsAsOneBatch) {
  memory().replaceCorpus(alternatingCorpus(10000, 3));
  train();
  waitForRunEnd();
  expectOneClosingMessage("Training Complete!");
  EXPECT_EQ(view().gauge().GetValue(), 100);
}

}  // namespace
}  // namespace corvane::testing
