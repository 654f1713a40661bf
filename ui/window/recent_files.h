// Where the user's files are: the recent corpus and memory files at the foot
// of the Data and Memory menus, and the folder each file chooser was last
// used in. Every change is handed to the window to be remembered at once.
//
// Contract
// - Built, used and destroyed on the user-interface thread only.
// - useMenus() is called once, before any list is shown; the menus outlive
//   the lists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/filehistory.h>
#include <wx/string.h>

#include "ui/window/remembered_state.h"

class wxMenu;

namespace corvane::ui {

struct FileRequest;
class WindowShell;

enum class RecentList { Corpora, Memories };

class RecentFiles {
 public:
  // The menu ids of the lists' entries: kRecentFileCount from each base.
  static constexpr int kCorporaBaseId = wxID_HIGHEST + 1;
  static constexpr int kMemoriesBaseId = kCorporaBaseId + kRecentFileCount;

  explicit RecentFiles(WindowShell& shell) : shell_(shell) {}

  void useMenus(wxMenu& corpora, wxMenu& memories);
  // The list with `files` on it, most recent first, as remembered.
  void show(RecentList list, const std::vector<wxString>& files);
  // Most recent first.
  std::vector<wxString> files(RecentList list) const;
  // The file of the menu entry with `id`, and its list; nothing for an id
  // of neither list.
  std::optional<std::pair<RecentList, wxString>> entryOf(int id) const;

  // `path` goes on top of `list`.
  void remember(RecentList list, const wxString& path);
  // Takes `path` off `list`; returns what to tell the user about it ("" when
  // it was not on the list).
  wxString forget(RecentList list, const wxString& path);

  // The file chooser for `request`, opened in the folder it was last used
  // in; the folder of a chosen file is remembered for the next time.
  std::optional<wxString> choose(const FileRequest& request);
  const std::map<std::string, wxString>& folders() const { return lastFolders_; }
  void setFolders(std::map<std::string, wxString> folders) { lastFolders_ = std::move(folders); }

 private:
  wxFileHistory& history(RecentList list) { return list == RecentList::Corpora ? corpora_ : memories_; }
  const wxFileHistory& history(RecentList list) const {
    return list == RecentList::Corpora ? corpora_ : memories_;
  }

  WindowShell& shell_;
  wxFileHistory corpora_{kRecentFileCount, kCorporaBaseId};
  wxFileHistory memories_{kRecentFileCount, kMemoriesBaseId};
  std::map<std::string, wxString> lastFolders_;  // by FileRequest::name
};

}  // namespace corvane::ui
