// "Load Data...": reads a text file into the corpus through the same reader
// as corvane-cli, showing status and progress while it works.
#include <exception>
#include <optional>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "engine/memory.h"
#include "persistence/corpus_reader.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/wx_text.h"

void frameMain::OnLoadData(wxCommandEvent&) {
  const std::optional<wxString> path = chooseFile(corvane::ui::kOpenTextFile);
  if (!path) {
    corvane::ui::prompts().tell("Data is Not Loaded!", "Message");
    return;
  }
  loadDataFrom(*path);
}

void frameMain::loadDataFrom(const wxString& path) {
  using namespace corvane;
  setGaugeHeight(10);
  showStatus("loading...");
  std::optional<wxString> failure;
  try {
    // The reader reports after every megabyte or so; the gauge (and the
    // window with it) is redrawn only when its percentage changes, which
    // keeps the cost of drawing well below the cost of reading.
    auto onLine = [this](std::size_t done, std::size_t total) {
      showProgress(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100));
    };
    loadCorpusFile(memory(), ui::nativePath(path), settings().lowerCase, onLine,
                   [this] { showStatus("finalizing..."); });
  } catch (const std::exception& error) {  // unreadable, too large, or out of memory
    failure = "Couldn't Open Load the File!\n\n " + ui::errorReason(error) + forgetRecent(recentCorpora, path);
  }
  if (!failure) session_.corpusReplaced();
  showIdle();
  if (failure) {
    ui::prompts().tell(*failure, "Message");
    return;
  }
  toldLimitUnchecked_ = false;
  rememberRecent(recentCorpora, path);
  ui::prompts().tell("Data Loaded Successfully!", "Message");
}
