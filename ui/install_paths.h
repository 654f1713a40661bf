// Where the desktop program finds its pictures and its documentation, both
// when it runs from the build tree and when it was installed (also under a
// prefix other than the one it was configured for).
#pragma once

#include <vector>

#include <wx/string.h>

namespace corvane::ui {

wxString runningExecutableFolder();

// Folders that may hold the "Assets" pictures, in the order they are tried:
// beside the executable, the installed data folder (relative to the
// executable, then the configured one), the working directory.
std::vector<wxString> assetFolders(const wxString& executableFolder = runningExecutableFolder());

// The first of `folders` that holds `fileName`, joined; empty if none does.
wxString findAsset(const wxString& fileName, const std::vector<wxString>& folders);

// The documentation the Help command points to: the source README when the
// program runs from its build tree, the installed README otherwise.
wxString documentationPath(const wxString& executableFolder = runningExecutableFolder());

}  // namespace corvane::ui
