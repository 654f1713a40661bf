// The growth chart of the main window: neurons and links (left axis) and
// the average order (right axis) against the tokens trained, from a
// GrowthSeries. Drawn anti-aliased with wxGraphicsContext in the output
// area's colours, so that Text Color and Background Color restyle it too.
#pragma once

#include <chrono>
#include <vector>

#include <wx/panel.h>

#include "ui/widgets/growth_series.h"

class GrowthChart : public wxPanel {
 public:
  explicit GrowthChart(wxWindow* parent);

  // A new or cleared memory: no points.
  void restart();
  // A loaded memory: its figures as the first point, at 0 tokens.
  void startFrom(const corvane::ui::GrowthPoint& loaded);
  // Adds points as a run reports them. Drawing takes time from the run on a
  // machine with few cores, so the chart is redrawn a few times a second at
  // most while they arrive; showAll() draws every point now.
  void append(const std::vector<corvane::ui::GrowthPoint>& points);
  void showAll();
  const corvane::ui::GrowthSeries& series() const { return series_; }

  void setColours(const wxColour& text, const wxColour& background);

 private:
  void OnPaint(wxPaintEvent& event);

  corvane::ui::GrowthSeries series_;
  std::chrono::steady_clock::time_point lastRedraw_;
  wxColour text_;
  wxColour background_;
};
