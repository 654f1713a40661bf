/*
 * Forwards redraws whose rectangle has an area; null, the whole control, passes.
 */
#include "ui/widgets/output_area.h"

void OutputArea::Refresh(bool eraseBackground, const wxRect* rect) {
  if (rect != nullptr && (rect->width <= 0 || rect->height <= 0)) return;
  wxRichTextCtrl::Refresh(eraseBackground, rect);
}
