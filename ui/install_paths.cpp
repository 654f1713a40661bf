/*
 * Builds absolute candidate paths from the executable's folder, the configured folders and the
 * working directory, and picks the first that exists on disk. The folder is passed in, so the same
 * search works for a build tree and for a moved installation. A missing picture gives an empty
 * string, while a missing README still gives a path to show.
 */
#include "ui/install_paths.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace corvane::ui {

namespace {

wxString joined(const wxString& folder, const wxString& relative) {
  wxFileName name(folder + wxFILE_SEP_PATH + relative);
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  return name.GetFullPath();
}

// The root keeps its trailing separator, so /a/build does not match /a/build2/.
bool isInside(const wxString& path, const wxString& folder) {
  wxFileName root = wxFileName::DirName(folder);
  root.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  return path.StartsWith(root.GetPath(wxPATH_GET_SEPARATOR));
}

wxString firstExisting(const std::vector<wxString>& candidates) {
  for (const wxString& candidate : candidates)
    if (wxFileName::FileExists(candidate)) return candidate;
  // With no hit the last candidate is returned unchecked; the list must not be empty.
  return candidates.back();
}

}  // namespace

wxString runningExecutableFolder() { return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(); }

std::vector<wxString> assetFolders(const wxString& exeFolder) {
  return {joined(exeFolder, "Assets"), joined(exeFolder, CORVANE_DATA_DIR_FROM_BIN "/Assets"),
          joined(CORVANE_DATA_DIR, "Assets"), joined(wxFileName::GetCwd(), "Assets")};
}

wxString findAsset(const wxString& fileName, const std::vector<wxString>& folders) {
  for (const wxString& folder : folders) {
    const wxString path = folder + wxFILE_SEP_PATH + fileName;
    if (wxFileName::FileExists(path)) return path;
  }
  return {};
}

wxString documentationPath(const wxString& exeFolder) {
  if (isInside(exeFolder + wxFILE_SEP_PATH, CORVANE_BUILD_ROOT)) return CORVANE_SOURCE_README;
  return firstExisting({joined(exeFolder, CORVANE_DOC_DIR_FROM_BIN "/README.md"), joined(CORVANE_DOC_DIR, "README.md")});
}

}  // namespace corvane::ui
