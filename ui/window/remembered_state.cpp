/*
 * Carries the window's state to and from a wxFileConfig file. Tables pair keys with pointers to
 * the members they fill, and the reader and the writer walk the same tables, so both agree on the
 * keys. Reading starts from a default RememberedState and replaces only what the file holds in
 * usable form. On the window's side, rememberIn() reads the file and hands the parts to the
 * widgets; saveRememberedState() gathers them again and writes them to the path rememberIn()
 * stored.
 */
#include "ui/window/remembered_state.h"

#include <memory>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/wx_text.h"
#include "ui/dialogs/settings_dialog.h"

namespace corvane::ui {

namespace {

// Ties a key to the Settings member it fills and the range a value read back must lie in. The
// range is checked on reading only.
struct IntegerSetting {
  const char* key;
  std::int32_t Settings::*field;
  SliderRange range;
};

// A row here is enough to have an integer setting both read and written. Changing a key makes the
// value saved under the old one go unread, so that setting falls back to its default.
const IntegerSetting kIntegerSettings[] = {
    {"threshold", &Settings::threshold, kThresholdRange},
    {"length", &Settings::length, kLengthRange},
    {"link_order", &Settings::linkOrder, kLinkOrderRange},
    {"sentence_extension", &Settings::sentenceExtension, kSentenceExtensionRange},
    {"max_search", &Settings::maxSearch, kMaxSearchRange},
    {"max_copied_run", &Settings::maxCopiedRun, kMaxCopiedRunRange},
    {"drafts_per_generate", &Settings::draftsPerGenerate, kDraftsRange}};

const std::pair<const char*, bool Settings::*> kFlagSettings[] = {{"lower_case", &Settings::lowerCase},
                                                                   {"limit_layers", &Settings::limitLayers},
                                                                   {"adventurous", &Settings::adventurous},
                                                                   {"wide_attention", &Settings::wideAttention}};

// The order is that of the four-element frame arrays in the reader and the writer: x, y, width,
// height.
const char* const kFrameKeys[] = {"x", "y", "width", "height"};

const std::pair<const char*, std::vector<wxString> RememberedState::*> kRecentLists[] = {
    {"recent_data", &RememberedState::recentCorpora}, {"recent_memory", &RememberedState::recentMemories}};

const std::pair<const char*, std::optional<wxColour> OutputColours::*> kColourKeys[] = {
    {"style/text", &OutputColours::text}, {"style/background", &OutputColours::background}};

// Both switches share the "style" group with the colours, so the writer's deletion of that group
// takes them too.
const char* const kShowOriginsKey = "style/show_origins";
const char* const kShowNextWordsKey = "style/show_next_words";

// Positions count from 0 but keys from 1: position 0 of "recent_data" is "recent_data/file1".
wxString recentKey(const char* group, int position) { return wxString::Format("%s/file%d", group, position + 1); }

// The file is read from a stream so that a file wxFileConfig cannot parse
// is never touched, only ignored.
std::unique_ptr<wxFileConfig> openForReading(const wxString& path) {
  if (!wxFileExists(path)) return nullptr;
  wxFileInputStream in(path);
  if (!in.IsOk()) return nullptr;
  return std::make_unique<wxFileConfig>(in);
}

}  // namespace

wxString rememberedStatePath() { return userSettingsFolder() + wxFILE_SEP_PATH + "corvane-nlp.conf"; }

RememberedState readRememberedState(const wxString& path) {
  wxLogNull quiet;  // a damaged file would otherwise be reported in a box
  RememberedState state;
  std::unique_ptr<wxFileConfig> config = openForReading(path);
  if (config == nullptr) return state;
  for (const IntegerSetting& entry : kIntegerSettings) {
    long value = 0;
    // The check is made on the long, before it is narrowed to 32 bits. A value out of range is
    // dropped, not clamped, and the default stays.
    if (config->Read(wxString("settings/") + entry.key, &value) && value >= entry.range.min &&
        value <= entry.range.max)
      state.settings.*entry.field = static_cast<std::int32_t>(value);
  }
  for (const auto& [key, field] : kFlagSettings) {
    bool value = false;
    if (config->Read(wxString("settings/") + key, &value)) state.settings.*field = value;
  }
  long frame[4] = {};
  bool complete = true;
  // After the first missing key the rest are not read: a frame counts only when all four numbers
  // are there.
  for (int k = 0; k < 4; ++k) complete = complete && config->Read(wxString("window/") + kFrameKeys[k], &frame[k]);
  // Width and height must lie between 1 and 99999, so a saved width of 0 discards the whole frame.
  // A negative x or y is accepted, as a screen left of or above the main one gives such places.
  if (complete && frame[2] > 0 && frame[3] > 0 && frame[2] < 100000 && frame[3] < 100000)
    state.frame = wxRect(static_cast<int>(frame[0]), static_cast<int>(frame[1]), static_cast<int>(frame[2]),
                         static_cast<int>(frame[3]));
  // Gaps close up: with file1 and file3 present but no file2, the list has two entries in their
  // saved order.
  for (const auto& [group, list] : kRecentLists)
    for (int k = 0; k < kRecentFileCount; ++k)
      if (wxString path; config->Read(recentKey(group, k), &path) && !path.empty()) (state.*list).push_back(path);
  // Only the names in kFileRequests are looked up. A folder saved under another name is not read,
  // and it leaves the file once this state is written back.
  for (const FileRequest* request : kFileRequests)
    if (wxString folder; config->Read(wxString("folders/") + request->name, &folder) && !folder.empty())
      state.folders[request->name] = folder;
  // Text that wxColour cannot parse leaves the colour unset, which means the theme's.
  for (const auto& [key, colour] : kColourKeys)
    if (wxString text; config->Read(key, &text) && wxColour(text).IsOk()) state.colours.*colour = wxColour(text);
  // Read leaves the variable as it was when the key is absent, so the default false stands.
  config->Read(kShowOriginsKey, &state.showOrigins);
  config->Read(kShowNextWordsKey, &state.showNextWords);
  return state;
}

bool writeRememberedState(const wxString& path, const RememberedState& state) {
  wxLogNull quiet;
  const wxString folder = wxFileName(path).GetPath();
  // wxPATH_MKDIR_FULL creates missing parent folders as well, as on a first start without any
  // configuration folder.
  if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return false;
  // The existing file is loaded first, so keys that are neither overwritten nor deleted below stay
  // in it.
  wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  for (const IntegerSetting& entry : kIntegerSettings)
    config.Write(wxString("settings/") + entry.key, static_cast<long>(state.settings.*entry.field));
  for (const auto& [key, field] : kFlagSettings) config.Write(wxString("settings/") + key, state.settings.*field);
  // Without a frame the place saved earlier stays in the file.
  if (state.frame) {
    const long frame[4] = {state.frame->x, state.frame->y, state.frame->width, state.frame->height};
    for (int k = 0; k < 4; ++k) config.Write(wxString("window/") + kFrameKeys[k], frame[k]);
  }
  // Whole groups are rewritten, so that an entry taken off a list is gone
  // from the file too.
  for (const auto& [group, list] : kRecentLists) {
    // If a list shrinks from three files to two, only file1 and file2 are written; an old file3
    // left here would return at the next reading.
    config.DeleteGroup(group);
    const std::vector<wxString>& files = state.*list;
    for (int k = 0; k < kRecentFileCount && k < static_cast<int>(files.size()); ++k)
      config.Write(recentKey(group, k), files[static_cast<std::size_t>(k)]);
  }
  config.DeleteGroup("folders");
  for (const auto& [name, folder] : state.folders) config.Write(wxString("folders/") + name, folder);
  // This must come before the colours and both switches are written, or it would delete them. A
  // colour that is not set then has no key left.
  config.DeleteGroup("style");
  for (const auto& [key, colour] : kColourKeys)
    if (state.colours.*colour) config.Write(key, (state.colours.*colour)->GetAsString(wxC2S_HTML_SYNTAX));
  config.Write(kShowOriginsKey, state.showOrigins);
  config.Write(kShowNextWordsKey, state.showNextWords);
  // Flushing here, rather than leaving it to the destructor, lets the caller learn whether the
  // write succeeded.
  return config.Flush();
}

}  // namespace corvane::ui

// ---- the window's side -----------------------------------------------------

void frameMain::rememberIn(const wxString& path) {
  // Until this is set, saveRememberedState() does nothing.
  rememberedStatePath_ = path;
  const corvane::ui::RememberedState state = corvane::ui::readRememberedState(path);
  settings() = state.settings;
  // A place on a screen that is no longer attached is not taken.
  if (state.frame && wxDisplay::GetFromPoint(state.frame->GetTopLeft()) != wxNOT_FOUND) SetSize(*state.frame);
  // The view and its check mark are set separately, here and for the origins below, so both calls
  // need the same value.
  writingAid_->show(state.showNextWords);
  widgets_.showNextWords->Check(state.showNextWords);
  output_->showOrigins(state.showOrigins);
  widgets_.showOrigins->Check(state.showOrigins);
  fitOnScreen();  // kept on a larger screen, or at a smaller text size
  recent_.show(corvane::ui::RecentList::Corpora, state.recentCorpora);
  recent_.show(corvane::ui::RecentList::Memories, state.recentMemories);
  recent_.setFolders(state.folders);
  if (state.colours.text) output_->setTextColour(*state.colours.text);
  if (state.colours.background) output_->setBackground(*state.colours.background);

}

void frameMain::saveRememberedState() {
  if (rememberedStatePath_.empty()) return;
  // The state is gathered afresh from its owners at each save. A new member needs an entry here
  // and its counterpart in rememberIn(), and the initializers must keep the order in which
  // RememberedState declares its members.
  corvane::ui::writeRememberedState(rememberedStatePath_, {.settings = settings(),
                                                           .frame = GetRect(),
                                                           .recentCorpora = recent_.files(corvane::ui::RecentList::Corpora),
                                                           .recentMemories = recent_.files(corvane::ui::RecentList::Memories),
                                                           .folders = recent_.folders(),
                                                           .colours = output_->chosenColours(),
                                                           .showOrigins = output_->originsShown(),
                                                           .showNextWords = writingAid_->shown()});
}
