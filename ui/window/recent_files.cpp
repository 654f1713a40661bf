/*
 * Keeps two menu-backed file histories and, for each request name, the folder last used. Filling
 * them from saved state through show() and setFolders() leaves the shell untold. A change made
 * through remember(), forget() or choose() is reported to the shell, which can then collect the
 * new state with files() and folders().
 */
#include "ui/window/recent_files.h"

#include <wx/filename.h>
#include <wx/menu.h>

#include "ui/dialogs/prompts.h"
#include "ui/window/window_shell.h"

namespace corvane::ui {

void RecentFiles::useMenus(wxMenu& corpora, wxMenu& memories) {
  corpora_.UseMenu(&corpora);
  memories_.UseMenu(&memories);
}

void RecentFiles::show(RecentList list, const std::vector<wxString>& files) {
  wxFileHistory& shown = history(list);
  while (shown.GetCount() > 0) shown.RemoveFileFromHistory(0);
  // Each file added goes on top: the oldest comes first.
  for (auto file = files.rbegin(); file != files.rend(); ++file) shown.AddFileToHistory(*file);
}

std::vector<wxString> RecentFiles::files(RecentList list) const {
  const wxFileHistory& shown = history(list);
  std::vector<wxString> files;
  for (size_t k = 0; k < shown.GetCount(); ++k) files.push_back(shown.GetHistoryFile(k));
  return files;
}

std::optional<std::pair<RecentList, wxString>> RecentFiles::entryOf(int id) const {
  for (const RecentList list : {RecentList::Corpora, RecentList::Memories}) {
    const wxFileHistory& shown = history(list);
    // Entry ids run on from the base, five to a list: the corpus base plus 7 gives 7 here, beyond
    // the count, then 2 in the memories list.
    const int entry = id - shown.GetBaseId();
    if (entry >= 0 && static_cast<size_t>(entry) < shown.GetCount())
      return std::pair(list, shown.GetHistoryFile(static_cast<size_t>(entry)));
  }
  return std::nullopt;
}

void RecentFiles::remember(RecentList list, const wxString& path) {
  // A path already listed moves to the top instead of appearing twice; a full list drops its
  // oldest.
  history(list).AddFileToHistory(path);
  shell_.rememberedStateChanged();
}

wxString RecentFiles::forget(RecentList list, const wxString& path) {
  wxFileHistory& shown = history(list);
  for (size_t k = 0; k < shown.GetCount(); ++k)
    if (wxFileName(shown.GetHistoryFile(k)).SameAs(wxFileName(path))) {
      // The loop must end here, since removal shifts the later positions.
      shown.RemoveFileFromHistory(k);
      shell_.rememberedStateChanged();
      return "\n\n It is taken off the recent files.";
    }
  return {};
}

std::optional<wxString> RecentFiles::choose(const FileRequest& request) {
  // The caller's request keeps its own folder; only this copy is redirected.
  FileRequest inLastFolder = request;
  // A folder removed since is left to the toolkit's choice.
  if (auto last = lastFolders_.find(request.name); last != lastFolders_.end() && wxDirExists(last->second))
    inLastFolder.folder = last->second;
  std::optional<wxString> path = shell_.prompts().choosePath(&shell_.dialogParent(), inLastFolder);
  if (path) {
    lastFolders_[request.name] = wxFileName(*path).GetPath();
    shell_.rememberedStateChanged();
  }
  return path;
}

}  // namespace corvane::ui
