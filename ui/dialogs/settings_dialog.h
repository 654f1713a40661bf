// The settings dialog: the one place where the user changes the Settings.
// It edits copies in its controls; only "OK" writes them back into the
// current Settings and the memory's name. The name field shows and sets
// the memory's own name: the Settings do not carry it, and Default
// Parameters leaves it alone.
#pragma once

#include <wx/dialog.h>

#include "engine/drafts.h"
#include "engine/memory.h"

// The sliders' ranges; remembered settings outside them are not taken.
struct SliderRange {
  int min, max;
};
inline constexpr SliderRange kThresholdRange{0, 100};
inline constexpr SliderRange kLengthRange{0, 200};
inline constexpr SliderRange kLinkOrderRange{0, 5};
inline constexpr SliderRange kSentenceExtensionRange{10, 100};
inline constexpr SliderRange kMaxSearchRange{100000, 500000};
// Max. Copied Run, in tokens; 0 is no limit (corvane::kNoCopyLimit).
inline constexpr SliderRange kMaxCopiedRunRange{0, 1000000};
inline constexpr SliderRange kDraftsRange{1, corvane::kMaxDrafts};

class wxButton;
class wxCheckBox;
class wxSlider;
class wxSpinCtrl;
class wxTextCtrl;

class dlgGenerate : public wxDialog {
 public:
  // `modelName`: the name the memory has now, for the user to change.
  dlgGenerate(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              const std::u16string& modelName);

  virtual void OnDefaultParameters(wxCommandEvent& event);
  virtual void OnOk(wxCommandEvent& event);

  // Shows `values` in the controls, all but the name.
  void putIntoControls(const corvane::Settings& values);
  // The values the controls hold, all but the name.
  corvane::Settings fromControls() const;
  std::u16string modelName() const;

  // Public so that the dialog's tests can work the controls.
  wxCheckBox* chkLowerCase = nullptr;
  wxTextCtrl* txtModelName = nullptr;
  wxSlider* sldThreshold = nullptr;
  wxCheckBox* chkLimitLayers = nullptr;
  wxSlider* sldLength = nullptr;
  wxCheckBox* chkAdventurous = nullptr;
  wxCheckBox* chkWideAttention = nullptr;
  wxSlider* sldLinkOrder = nullptr;
  wxSlider* sldSentenceExtension = nullptr;
  wxSlider* sldMaxSearch = nullptr;
  wxSpinCtrl* spnMaxCopiedRun = nullptr;
  wxSpinCtrl* spnDrafts = nullptr;
  wxButton* btnDefaultParameters = nullptr;
  wxButton* btnOk = nullptr;
  wxButton* btnCancel = nullptr;
};
