// The output area: a rich text control that never asks the toolkit to
// redraw an empty or inverted rectangle.
//
// After an insertion or a deletion the control redraws only from the
// changed paragraph down to the bottom of the view. When that paragraph
// starts below the view (the user scrolled back to read and Generate wrote
// at the caret, or deleted a selection that lies out of view), the
// rectangle it asks for has a negative height, which GTK hands to pixman:
// "pixman_region32_init_rect: Invalid rectangle passed". Such a rectangle
// covers nothing on screen, so it is dropped here.
#pragma once

#include <wx/richtext/richtextctrl.h>

class OutputArea : public wxRichTextCtrl {
 public:
  using wxRichTextCtrl::wxRichTextCtrl;
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
};
