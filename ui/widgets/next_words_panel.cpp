#include "ui/widgets/next_words_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "engine/memory.h"
#include "engine/next_words.h"
#include "engine/tokenizer.h"
#include "ui/widgets/accessible_name.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/wx_text.h"

namespace corvane::ui {

namespace {

// In device-independent pixels.
constexpr int kPadding = 6;
constexpr int kGap = 5;
// Between a row's columns: number, word, bar, percentage, twice the gap
// (the two figures would read as one otherwise), activation.
constexpr int kRowGaps = 5;
constexpr int kRowMargin = 8;  // a row's height beyond its line of text
constexpr int kMinimumWidth = 260;
// In average characters, so that the bars grow with the text.
constexpr int kMinimumBar = 5;
// The caption's second line: one line, or two where it does not fit.
constexpr int kDetailLines = 2;

// What the fixed columns are measured for; wider figures widen their column.
const wxString kWidestPercent = "100 %";
const wxString kWideSeen = wxString::FromUTF8("seen 999\u00d7");
const wxString kNarrowestWordColumn = "mmmmm";

const wxString kOpenQuote = wxString::FromUTF8("\u201c");
const wxString kCloseQuote = wxString::FromUTF8("\u201d");

// A token on one line: line breaks and tabs become marks.
wxString onOneLine(std::u16string_view text) {
  wxString line = toWx(text);
  line.Replace("\r", "");
  line.Replace("\n", wxString::FromUTF8("\u21b5"));
  line.Replace("\t", wxString::FromUTF8("\u21e5"));
  return line;
}

// A lone space would show as nothing.
wxString drawnToken(const std::u16string& token) {
  return token == u" " ? wxString::FromUTF8("\u2423") : onOneLine(token);
}

// Screen readers skip or mumble lone punctuation; the delimiters are named.
wxString spokenToken(const std::u16string& token) {
  static const std::pair<char16_t, const char*> kNames[] = {
      {u' ', "space"},     {u',', "comma"},         {u'.', "full stop"},         {u'-', "hyphen"},
      {u'!', "exclamation mark"}, {u'?', "question mark"}, {u';', "semicolon"}, {u'\'', "apostrophe"},
      {u'"', "quotation mark"}};
  if (token.size() == 1)
    for (const auto& [delimiter, name] : kNames)
      if (token[0] == delimiter) return name;
  wxString spoken = toWx(token);
  for (const char* blank : {"\r", "\n", "\t"}) spoken.Replace(blank, " ");
  return spoken;
}

// Whole percents where they tell chances apart, more digits below 10 %, so
// that one in 300 does not read as nothing.
wxString percentOf(double chance) {
  const double percent = 100 * chance;
  if (percent >= 9.95) return wxString::Format("%.0f", percent);
  if (percent >= 0.995) return wxString::Format("%.1f", percent);
  return wxString::Format("%.2g", percent);
}

wxString countOf(std::size_t count, const char* one, const char* many) {
  return wxString::Format("%zu %s", count, count == 1 ? one : many);
}

// The caption's detail line breaks where the line break is, if it must;
// each part fits the panel's narrowest width.
const wxString kNoContextDetail = "The walk would start\nfrom a topic word.";

wxString detailOf(const NextWords& next) {
  if (next.continuationCount == 0) return "No continuation:\nthe walk would end here.";
  const std::size_t order = next.tokens.size();
  const wxString last = next.matched == 1 ? wxString("token") : countOf(next.matched, "token", "tokens");
  const wxString detail = next.matched == order ? wxString::Format("Order %zu: the text's last %s", order, last)
                                                : wxString::Format("Order %zu, matching the text's last %s", order, last);
  return detail + ";\n" + countOf(next.continuationCount, "continuation", "continuations") + ".";
}

wxString joinedDetail(const wxString& detail) {
  wxString line = detail;
  line.Replace("\n", " ");
  return line;
}

std::u16string_view lastTokenOf(std::u16string_view text) {
  std::u16string_view last;
  forEachToken(text, [&](std::u16string_view token) { last = token; });
  return last;
}

wxColour mixed(const wxColour& one, const wxColour& other, double shareOfOne) {
  const auto channel = [&](unsigned char a, unsigned char b) {
    return static_cast<unsigned char>(std::lround(shareOfOne * a + (1 - shareOfOne) * b));
  };
  return wxColour(channel(one.Red(), other.Red()), channel(one.Green(), other.Green()),
                  channel(one.Blue(), other.Blue()));
}

}  // namespace

wxColour chanceBarColour(const wxColour& background) {
  constexpr double kGraphicsContrast = 3;
  const wxColour blue = isDark(background) ? wxColour(110, 170, 255) : wxColour(30, 90, 200);
  if (contrastRatio(blue, background) >= kGraphicsContrast) return blue;
  return contrastRatio(*wxBLACK, background) >= contrastRatio(*wxWHITE, background) ? *wxBLACK : *wxWHITE;
}

// One continuation: its number, token, bar, percentage and activation,
// drawn from what the panel shows in its place.
class NextWordRow : public wxWindow {
 public:
  NextWordRow(NextWordsPanel* panel, std::size_t index)
      : wxWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
        panel_(panel),
        index_(index) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &NextWordRow::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &NextWordRow::OnKeyDown, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
      pressed_ = true;
      event.Skip();  // the toolkit gives the row the focus, as a button takes it
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
      event.Skip();
      const bool clicked = pressed_ && GetClientRect().Contains(event.GetPosition());
      pressed_ = false;
      if (clicked) panel_->choose(index_);
    });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) { hover(true, event); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) { hover(false, event); });
    const auto redraw = [this](wxFocusEvent& event) {
      event.Skip();
      Refresh();
    };
    Bind(wxEVT_SET_FOCUS, redraw);
    Bind(wxEVT_KILL_FOCUS, redraw);
  }

  bool AcceptsFocus() const override { return true; }

  // Names the row after what the panel now shows in its place.
  void relabel() {
    setAccessibleName(this, panel_->shown_.rows[index_].spoken);
    if (hovered_) explain();
    Refresh();
  }

 private:
  // The whole token, which the row may have elided, in a tooltip: set
  // only under the pointer, as it costs more than the rest of a relabelling.
  void explain() {
    if (index_ >= panel_->shown_.rows.size()) return;
    const NextWordsPanel::ShownRow& shown = panel_->shown_.rows[index_];
    SetToolTip(wxString::Format("%s%s%s, %s %%, %s: click or press Alt+%zu to write it", kOpenQuote,
                                onOneLine(shown.token), kCloseQuote, shown.percent, shown.seen, index_ + 1));
  }

  void hover(bool inside, wxMouseEvent& event) {
    event.Skip();
    hovered_ = inside;
    if (inside) explain();
    else pressed_ = false;
    Refresh();
  }

  void OnKeyDown(wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_NONE) {
      event.Skip();
      return;
    }
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
      case WXK_SPACE:
        panel_->choose(index_);
        return;
      case WXK_UP:
        if (index_ > 0) panel_->focusRow(index_ - 1);
        return;
      case WXK_DOWN:
        panel_->focusRow(index_ + 1);
        return;
      case WXK_TAB:
        // The row wants Enter, and with it gets Tab too: pass it on.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
      default:
        event.Skip();
    }
  }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour bar = chanceBarColour(panel_->background_);
    dc.SetBackground(wxBrush(hovered_ ? mixed(bar, panel_->background_, 0.12) : panel_->background_));
    dc.Clear();
    if (index_ >= panel_->shown_.rows.size()) return;
    const NextWordsPanel::ShownRow& shown = panel_->shown_.rows[index_];
    const NextWordsPanel::Columns& columns = panel_->columns_;
    const int gap = FromDIP(kGap);

    dc.SetTextForeground(panel_->text_);
    const int lineHeight = dc.GetCharHeight();
    const int y = (size.y - lineHeight) / 2;
    int x = FromDIP(kPadding);
    // The number is the key that chooses the row: it stands out.
    dc.SetFont(GetFont().Bold());
    const wxString number = wxString::Format("%zu", index_ + 1);
    dc.DrawText(number, x + columns.number - dc.GetTextExtent(number).x, y);
    dc.SetFont(GetFont());
    x += columns.number + gap;
    dc.DrawText(wxControl::Ellipsize(shown.word, dc, wxELLIPSIZE_END, columns.word), x, y);
    x += columns.word + gap;

    // The track is the bar at a chance of 1, so that a bar reads as a share.
    const int barHeight = std::max(4, lineHeight * 3 / 5);
    const int barTop = (size.y - barHeight) / 2;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(mixed(bar, panel_->background_, 0.18)));
    dc.DrawRectangle(x, barTop, columns.bar, barHeight);
    int length = static_cast<int>(std::lround(shown.chance * columns.bar));
    if (shown.chance > 0) length = std::max(length, 2);  // a chance, however small, shows
    dc.SetBrush(wxBrush(bar));
    dc.DrawRectangle(x, barTop, std::min(length, columns.bar), barHeight);
    x += columns.bar + gap;

    const wxString percent = shown.percent + " %";
    dc.DrawText(percent, x + columns.percent - dc.GetTextExtent(percent).x, y);
    x += columns.percent + 2 * gap;
    dc.DrawText(shown.seen, x, y);

    if (HasFocus()) {
      const int width = FromDIP(2);
      dc.SetPen(wxPen(panel_->text_, width));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(width / 2, width / 2, size.x - width + 1, size.y - width + 1);
    }
  }

  NextWordsPanel* panel_;
  std::size_t index_;
  bool hovered_ = false;
  bool pressed_ = false;
};

NextWordsPanel::NextWordsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      text_(readableOn(roleColour(wxSYS_COLOUR_WINDOW), roleColour(wxSYS_COLOUR_WINDOWTEXT))),
      background_(roleColour(wxSYS_COLOUR_WINDOW)) {
  setAccessibleName(this, "Next words");
  // Sized by layOut(), never by their text.
  context_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  detail_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  for (std::size_t k = 0; k < kMaxRows; ++k) {
    rows_.push_back(new NextWordRow(this, k));
    rows_.back()->Hide();
  }
  paintColours();
  measure();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    layOut();
  });
  clear();
}

void NextWordsPanel::follow(const Memory& memory, std::u16string_view textBeforeCaret, bool wideAttention) {
  const std::vector<NeuronId> words = wordsOfText(memory, textBeforeCaret);
  const NextWords next = nextWords(memory, words, NextWordsOptions{.wideAttention = wideAttention, .limit = kMaxRows});
  if (next.context == kNoNeuron) {
    if (words.empty()) {
      clear();
      return;
    }
    show({"No context: " + kOpenQuote + onOneLine(lastTokenOf(textBeforeCaret)) + kCloseQuote + " is unknown",
          kNoContextDetail,
          {}});
    return;
  }
  std::u16string context;
  for (const NeuronId word : next.tokens) context += *memory.tokenOf(word);
  Shown shown{"Context: " + kOpenQuote + onOneLine(context) + kCloseQuote, detailOf(next), {}};
  for (const NextWord& word : next.continuations) {
    ShownRow row;
    row.token = *memory.tokenOf(word.word);
    row.word = drawnToken(row.token);
    row.percent = percentOf(word.chance);
    row.seen = wxString::Format("seen %d", word.activation) + wxString::FromUTF8("\u00d7");
    row.spoken = wxString::Format("%zu: %s, %s percent, seen %d %s", shown.rows.size() + 1, spokenToken(row.token),
                                  row.percent, word.activation, word.activation == 1 ? "time" : "times");
    row.chance = word.chance;
    shown.rows.push_back(std::move(row));
  }
  show(std::move(shown));
}

void NextWordsPanel::clear() {
  show({"No context: nothing written yet", kNoContextDetail, {}});
}

std::u16string NextWordsPanel::wordAt(std::size_t index) const {
  return index < shown_.rows.size() ? shown_.rows[index].token : std::u16string();
}

void NextWordsPanel::choose(std::size_t index) {
  if (index >= shown_.rows.size() || !chooser_) return;
  // The chooser may follow a new text, which replaces the rows.
  const std::u16string token = shown_.rows[index].token;
  chooser_(token);
}

void NextWordsPanel::setColours(const wxColour& text, const wxColour& background) {
  background_ = background;
  text_ = readableOn(background, text);
  paintColours();
}

wxString NextWordsPanel::contextLine() const { return shown_.context; }
wxString NextWordsPanel::detailLine() const { return joinedDetail(shown_.detail); }
wxWindow* NextWordsPanel::row(std::size_t index) const { return index < rows_.size() ? rows_[index] : nullptr; }

void NextWordsPanel::show(Shown shown) {
  if (everShown_ && shown == shown_) return;
  const Shown before = std::exchange(shown_, std::move(shown));
  const bool first = !std::exchange(everShown_, true);
  if (first || before.context != shown_.context) {
    context_->SetLabelText(shown_.context);
    context_->SetToolTip(shown_.context);
  }
  if (first || before.detail != shown_.detail) breakDetail();
  const Columns columns = columnsFor(GetClientSize().x);
  const bool moved = columns != columns_;
  columns_ = columns;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const bool used = k < shown_.rows.size();
    if (rows_[k]->IsShown() != used) rows_[k]->Show(used);
    if (!used) continue;
    if (first || k >= before.rows.size() || before.rows[k] != shown_.rows[k])
      rows_[k]->relabel();
    else if (moved)
      rows_[k]->Refresh();
  }
}

bool NextWordsPanel::SetFont(const wxFont& font) {
  if (!wxPanel::SetFont(font)) return false;
  for (wxWindow* child : GetChildren()) child->SetFont(font);
  measure();
  layOut();
  return true;
}

// Measuring text asks the toolkit for the font's style each time, which
// would cost more than the look-up: it is done once per font.
void NextWordsPanel::measure() {
  metrics_.line = std::max(GetCharHeight(), GetTextExtent("Ag").y);
  metrics_.number = GetTextExtent("9").x;
  metrics_.percent = GetTextExtent(kWidestPercent).x;
  metrics_.seen = GetTextExtent(kWideSeen).x;
  metrics_.narrowestWord = GetTextExtent(kNarrowestWordColumn).x;
  const int fixed = 2 * FromDIP(kPadding) + kRowGaps * FromDIP(kGap) + metrics_.number + metrics_.percent +
                    metrics_.seen;
  const int width = fixed + metrics_.narrowestWord + kMinimumBar * GetCharWidth();
  SetMinSize({std::max(width, FromDIP(kMinimumWidth)),
              captionHeight() + static_cast<int>(kMaxRows) * rowHeight() + FromDIP(kPadding)});
}

int NextWordsPanel::rowHeight() const { return metrics_.line + FromDIP(kRowMargin); }
int NextWordsPanel::captionHeight() const {
  return FromDIP(kPadding) + (1 + kDetailLines) * metrics_.line + FromDIP(2) + FromDIP(kPadding);
}

NextWordsPanel::Columns NextWordsPanel::columnsFor(int width) const {
  Columns columns;
  columns.number = metrics_.number;
  columns.percent = metrics_.percent;
  columns.seen = metrics_.seen;
  // Only activations longer than the column was measured for widen it.
  for (const ShownRow& row : shown_.rows)
    if (row.seen.length() > kWideSeen.length()) columns.seen = std::max(columns.seen, GetTextExtent(row.seen).x);
  const int rest = std::max(0, width - 2 * FromDIP(kPadding) - kRowGaps * FromDIP(kGap) - columns.number -
                                   columns.percent - columns.seen);
  // The same split whatever the words, so that bars stay put while typing.
  columns.word = std::min(rest, std::max(metrics_.narrowestWord, rest / 2));
  columns.bar = rest - columns.word;
  return columns;
}

void NextWordsPanel::breakDetail() {
  const wxString line = joinedDetail(shown_.detail);
  const bool fits = GetTextExtent(line).x <= GetClientSize().x - 2 * FromDIP(kPadding);
  detail_->SetLabelText(fits ? line : shown_.detail);
}

void NextWordsPanel::layOut() {
  const wxSize size = GetClientSize();
  const int padding = FromDIP(kPadding), inner = std::max(1, size.x - 2 * padding), line = metrics_.line;
  context_->SetSize(padding, padding, inner, line);
  breakDetail();
  detail_->SetSize(padding, padding + line + FromDIP(2), inner, kDetailLines * line);
  const int top = captionHeight(), height = rowHeight();
  for (std::size_t k = 0; k < rows_.size(); ++k)
    rows_[k]->SetSize(0, top + static_cast<int>(k) * height, size.x, height);
  columns_ = columnsFor(size.x);
  for (NextWordRow* row : rows_) row->Refresh();
}

void NextWordsPanel::paintColours() {
  SetBackgroundColour(background_);
  for (wxStaticText* label : {context_, detail_}) label->SetForegroundColour(text_);
  Refresh();
}

void NextWordsPanel::focusRow(std::size_t index) {
  if (index < shown_.rows.size()) rows_[index]->SetFocus();
}

}  // namespace corvane::ui
