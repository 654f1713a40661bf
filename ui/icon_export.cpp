// Build tool: writes each square image of the window icon (.ico) as
// <out>/<n>x<n>/apps/corvane-nlp.png, the layout of a freedesktop icon theme,
// so that desktop menus show the same icon as the window.
// Usage: corvane-icon-export ICO OUT-FOLDER.
#include <cstdio>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvane-icon-export ICO OUT-FOLDER\n");
    return 2;
  }
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  const wxString ico = wxString::FromUTF8(argv[1]);
  const wxString out = wxString::FromUTF8(argv[2]);
  wxImage::AddHandler(new wxICOHandler);
  wxImage::AddHandler(new wxPNGHandler);
  const int count = wxImage::GetImageCount(ico, wxBITMAP_TYPE_ICO);
  if (count == 0) {
    std::fprintf(stderr, "corvane-icon-export: no image in %s\n", argv[1]);
    return 1;
  }
  for (int index = 0; index < count; ++index) {
    wxImage image;
    if (!image.LoadFile(ico, wxBITMAP_TYPE_ICO, index) || image.GetWidth() != image.GetHeight()) continue;
    const wxString folder = wxString::Format("%s/%dx%d/apps", out, image.GetWidth(), image.GetHeight());
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!image.SaveFile(folder + "/corvane-nlp.png", wxBITMAP_TYPE_PNG)) return 1;
  }
  return 0;
}
