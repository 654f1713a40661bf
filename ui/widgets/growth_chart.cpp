/*
 * Keeps the points of a GrowthSeries and paints them as three curves over shared token ticks, with
 * counts scaled on the left and average order on the right. The public methods change the series
 * or the colours and ask for a refresh; the drawing itself happens in OnPaint. There the layout
 * comes first, since the axes, the legend and the curves take their positions from the Plot it
 * returns. Nothing of the layout is kept between paints, so a new peak, size or colour takes
 * effect at the next one.
 */
#include "ui/widgets/growth_chart.h"

#include <algorithm>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "ui/widgets/chart_axis.h"
#include "ui/widgets/platform_colours.h"

using corvane::ui::AxisTicks;
using corvane::ui::GrowthPoint;

namespace {

// Upper bounds, not exact counts: the step is rounded up, so an axis may get fewer intervals. A
// largest count of 8100 asks for steps of 2025, gets 5000, and ends at 10000 after two.
constexpr int kMaxCountIntervals = 4;
constexpr int kMaxTokenIntervals = 10;
constexpr double kPadding = 8;
constexpr double kLabelGap = 6;
constexpr double kLegendLine = 18;
constexpr std::chrono::milliseconds kLiveRedrawInterval{400};

struct Curve {
  const char* name;
  // Reads the curve's figure from a point as a double, so that integer counts and the fractional
  // order go through the same drawing code.
  double (*value)(const GrowthPoint&);
  wxColour colour;
  bool onRightAxis;
  // Links run close to the neurons; a dashed line tells them apart without
  // their colours.
  wxPenStyle style = wxPENSTYLE_SOLID;
};

// Line colours that stand apart from each other on a light or on a dark
// background, whatever the style.
std::vector<Curve> curvesOn(const wxColour& background) {
  const bool dark = corvane::ui::isDark(background);
  return {
      {"Neurons", [](const GrowthPoint& p) { return static_cast<double>(p.neurons); },
       dark ? wxColour(110, 170, 255) : wxColour(30, 90, 200), false},
      {"Links", [](const GrowthPoint& p) { return static_cast<double>(p.links); },
       dark ? wxColour(255, 160, 70) : wxColour(205, 85, 0), false, wxPENSTYLE_SHORT_DASH},
      {"Avg. order (right axis)", [](const GrowthPoint& p) { return p.avgOrder; },
       dark ? wxColour(120, 220, 120) : wxColour(20, 135, 55), true},
  };
}

// The plot area and the scales that map figures into it.
struct Plot {
  wxRect2DDouble area;
  AxisTicks tokens, counts, order;

  // `tokens.top` is the divisor here and is 1 for a series without trained tokens, so a loaded
  // memory's first point lands on the left edge instead of dividing by zero.
  double xOf(double tokenCount) const { return area.m_x + tokenCount / tokens.top * area.m_width; }
  // Window coordinates grow downwards, so the value is subtracted from the bottom edge. With the
  // area at y 34, height 200 and a top of 8000, the value 2000 lies at 34 + 200 - 50 = 184.
  double yOf(double value, const AxisTicks& axis) const {
    return area.m_y + area.m_height - value / axis.top * area.m_height;
  }
};

double textWidth(wxGraphicsContext& gc, const wxString& text) {
  double width = 0, height = 0;
  gc.GetTextExtent(text, &width, &height);
  return width;
}

double widestLabel(wxGraphicsContext& gc, const AxisTicks& axis) {
  double widest = 0;
  for (int k = 0; k <= axis.intervals(); ++k)
    widest = std::max(widest, textWidth(gc, corvane::ui::tickLabel(k * axis.step)));
  return widest;
}

// Fixes the scales before the area, because the side margins depend on the width of the tick
// labels those scales produce. Neurons and links share one scale, taken from the larger of their
// peaks, so the two curves can be compared directly.
Plot layOut(wxGraphicsContext& gc, const wxSize& size, const corvane::ui::GrowthSeries& series, double lineHeight) {
  const GrowthPoint& peak = series.peak();
  Plot plot;
  plot.tokens = corvane::ui::axisTicks(static_cast<double>(peak.tokens), kMaxTokenIntervals);
  plot.counts = corvane::ui::axisTicks(static_cast<double>(std::max(peak.neurons, peak.links)), kMaxCountIntervals);
  plot.order = corvane::ui::axisTicks(peak.avgOrder, kMaxCountIntervals);
  const double left = kPadding + widestLabel(gc, plot.counts) + kLabelGap;
  const double right = kPadding + widestLabel(gc, plot.order) + kLabelGap;
  const double top = kPadding + lineHeight + kPadding;
  // Room for two lines of text below the plot: the token tick labels and the caption under them.
  const double bottom = kLabelGap + 2 * lineHeight + kPadding;
  // In a window smaller than its margins the area keeps a size of 1 by 1, so widths and heights
  // never turn negative.
  plot.area = wxRect2DDouble(left, top, std::max(1.0, size.x - left - right), std::max(1.0, size.y - top - bottom));
  return plot;
}

void drawLegend(wxGraphicsContext& gc, const std::vector<Curve>& curves, double left, double lineHeight) {
  double x = left;
  const double y = kPadding;
  for (const Curve& curve : curves) {
    gc.SetPen(wxPen(curve.colour, 2, curve.style));
    gc.StrokeLine(x, y + lineHeight / 2, x + kLegendLine, y + lineHeight / 2);
    x += kLegendLine + 4;
    gc.DrawText(curve.name, x, y);
    x += textWidth(gc, curve.name) + 3 * kLabelGap;
  }
}

void drawAxes(wxGraphicsContext& gc, const Plot& plot, const wxColour& text, double lineHeight) {
  const wxRect2DDouble& a = plot.area;
  const double bottom = a.m_y + a.m_height, right = a.m_x + a.m_width;
  // The grid uses the text colour at low opacity, which keeps it fainter than the axes on whatever
  // background is set. It follows the left axis; the right axis may have a different number of
  // intervals, so its labels need not meet a grid line.
  gc.SetPen(wxPen(wxColour(text.Red(), text.Green(), text.Blue(), 45), 1));
  for (int k = 1; k <= plot.counts.intervals(); ++k) {
    const double y = plot.yOf(k * plot.counts.step, plot.counts);
    gc.StrokeLine(a.m_x, y, right, y);
  }
  gc.SetPen(wxPen(text, 1));
  gc.StrokeLine(a.m_x, a.m_y, a.m_x, bottom);
  gc.StrokeLine(a.m_x, bottom, right, bottom);
  gc.StrokeLine(right, a.m_y, right, bottom);
  for (int k = 0; k <= plot.counts.intervals(); ++k) {
    const wxString label = corvane::ui::tickLabel(k * plot.counts.step);
    gc.DrawText(label, a.m_x - kLabelGap - textWidth(gc, label), plot.yOf(k * plot.counts.step, plot.counts) - lineHeight / 2);
  }
  for (int k = 0; k <= plot.order.intervals(); ++k)
    gc.DrawText(corvane::ui::tickLabel(k * plot.order.step), right + kLabelGap,
                plot.yOf(k * plot.order.step, plot.order) - lineHeight / 2);
  for (int k = 0; k <= plot.tokens.intervals(); ++k) {
    const wxString label = corvane::ui::tickLabel(k * plot.tokens.step);
    const double x = plot.xOf(k * plot.tokens.step);
    gc.StrokeLine(x, bottom, x, bottom + 3);
    gc.DrawText(label, x - textWidth(gc, label) / 2, bottom + kLabelGap - 2);
  }
  const wxString caption = "tokens trained";
  gc.DrawText(caption, a.m_x + (a.m_width - textWidth(gc, caption)) / 2, bottom + kLabelGap + lineHeight);
}

// Needs at least one point, since it reads `points.front()`; OnPaint returns before this for an
// empty series.
void drawCurve(wxGraphicsContext& gc, const Plot& plot, const std::vector<GrowthPoint>& points, const Curve& curve) {
  const AxisTicks& axis = curve.onRightAxis ? plot.order : plot.counts;
  auto at = [&](const GrowthPoint& p) { return wxPoint2DDouble(plot.xOf(static_cast<double>(p.tokens)), plot.yOf(curve.value(p), axis)); };
  // A path with a single point has no segment to stroke, so a lone point, as after startFrom(), is
  // drawn as a dot 6 pixels wide.
  if (points.size() == 1) {
    const wxPoint2DDouble only = at(points.front());
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(curve.colour));
    gc.DrawEllipse(only.m_x - 3, only.m_y - 3, 6, 6);
    return;
  }
  wxGraphicsPath path = gc.CreatePath();
  path.MoveToPoint(at(points.front()));
  for (std::size_t k = 1; k < points.size(); ++k) path.AddLineToPoint(at(points[k]));
  gc.SetPen(wxPen(curve.colour, 2, curve.style));
  gc.StrokePath(path);
}

}  // namespace

GrowthChart::GrowthChart(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "growth chart"),
      text_(*wxBLACK),
      background_(*wxWHITE) {
  // wxAutoBufferedPaintDC requires this style. It also leaves the background to OnPaint, which
  // fills the whole client area itself and so avoids flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GrowthChart::OnPaint, this);
}

void GrowthChart::restart() {
  series_.clear();
  Refresh();
}

void GrowthChart::startFrom(const GrowthPoint& loaded) {
  series_.clear();
  series_.append({loaded});
  Refresh();
}

void GrowthChart::append(const std::vector<GrowthPoint>& points) {
  if (points.empty()) return;
  series_.append(points);
  const auto now = std::chrono::steady_clock::now();
  // The points are already stored, so a skipped redraw only delays them until a later append() or
  // showAll(). If reports arrive at 0, 150, 300 and 450 ms and the first one draws, the next to
  // draw is the one at 450.
  if (now - lastRedraw_ < kLiveRedrawInterval) return;
  lastRedraw_ = now;
  Refresh();
}

void GrowthChart::showAll() {
  lastRedraw_ = std::chrono::steady_clock::now();
  Refresh();
}

void GrowthChart::setColours(const wxColour& text, const wxColour& background) {
  text_ = text;
  background_ = background;
  Refresh();
}

void GrowthChart::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  const wxSize size = GetClientSize();
  gc->SetBrush(wxBrush(background_));
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->DrawRectangle(0, 0, size.x, size.y);

  const wxColour text = corvane::ui::readableOn(background_, text_);
  // The font has to be set before anything is measured: the line height and the label widths that
  // shape the layout come from it.
  gc->SetFont(GetFont(), text);
  double unused = 0, lineHeight = 0;
  gc->GetTextExtent("0", &unused, &lineHeight);
  const Plot plot = layOut(*gc, size, series_, lineHeight);
  const std::vector<Curve> curves = curvesOn(background_);
  drawAxes(*gc, plot, text, lineHeight);
  drawLegend(*gc, curves, plot.area.m_x, lineHeight);
  if (series_.empty()) {
    const wxString hint = "Train the memory to see it grow here.";
    gc->DrawText(hint, plot.area.m_x + (plot.area.m_width - textWidth(*gc, hint)) / 2,
                 plot.area.m_y + (plot.area.m_height - lineHeight) / 2);
    return;
  }
  // Clipping starts after the axes and legend, whose text lies outside the area. The 4 extra
  // pixels keep thick lines and dots on the border from being cut.
  gc->Clip(plot.area.m_x - 4, plot.area.m_y - 4, plot.area.m_width + 8, plot.area.m_height + 8);
  for (const Curve& curve : curves) drawCurve(*gc, plot, series_.points(), curve);
}
