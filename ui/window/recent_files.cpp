// Where the user's files are: the recent corpus and memory files at the
// foot of the Data and Memory menus, and the folder each file chooser was
// last used in. Both are kept in the remembered state as soon as they
// change.
#include <wx/filename.h>

#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"

namespace {

// The file of the entry of `list` that `event` came from.
wxString chosenRecent(const wxFileHistory& list, const wxCommandEvent& event) {
  return list.GetHistoryFile(static_cast<size_t>(event.GetId() - list.GetBaseId()));
}

}  // namespace

void frameMain::OnRecentCorpus(wxCommandEvent& event) { loadDataFrom(chosenRecent(recentCorpora, event)); }

void frameMain::OnRecentMemory(wxCommandEvent& event) { loadModelFrom(chosenRecent(recentMemories, event)); }

void frameMain::showRecentFiles(wxFileHistory& list, const std::vector<wxString>& files) {
  while (list.GetCount() > 0) list.RemoveFileFromHistory(0);
  // Each file added goes on top: the oldest comes first.
  for (auto file = files.rbegin(); file != files.rend(); ++file) list.AddFileToHistory(*file);
}

std::vector<wxString> frameMain::filesOf(const wxFileHistory& list) {
  std::vector<wxString> files;
  for (size_t k = 0; k < list.GetCount(); ++k) files.push_back(list.GetHistoryFile(k));
  return files;
}

void frameMain::rememberRecent(wxFileHistory& list, const wxString& path) {
  list.AddFileToHistory(path);
  saveRememberedState();
}

wxString frameMain::forgetRecent(wxFileHistory& list, const wxString& path) {
  for (size_t k = 0; k < list.GetCount(); ++k)
    if (wxFileName(list.GetHistoryFile(k)).SameAs(wxFileName(path))) {
      list.RemoveFileFromHistory(k);
      saveRememberedState();
      return "\n\n It is taken off the recent files.";
    }
  return {};
}

std::optional<wxString> frameMain::chooseFile(const corvane::ui::FileRequest& request) {
  corvane::ui::FileRequest inLastFolder = request;
  // A folder removed since is left to the toolkit's choice.
  if (auto last = lastFolders_.find(request.name); last != lastFolders_.end() && wxDirExists(last->second))
    inLastFolder.folder = last->second;
  std::optional<wxString> path = corvane::ui::prompts().choosePath(this, inLastFolder);
  if (path) {
    lastFolders_[request.name] = wxFileName(*path).GetPath();
    saveRememberedState();
  }
  return path;
}
