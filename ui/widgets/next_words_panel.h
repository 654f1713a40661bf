// Write with the memory: for the text before the caret, the context the
// memory's walk would be in and its likeliest continuations, as a bar chart
// of the walk's chance of picking each (engine/next_words.h).
//
// Contract
// - follow() looks the text up and shows the result; it reads the Memory,
//   so never during a training run, and keeps nothing of it but the tokens
//   shown: the Memory may change or go afterwards. It touches no widget when
//   nothing shown would change and only the rows that do otherwise, so it
//   can follow every key (bench/next_words_panel_bench.cpp).
// - Rows, likeliest first: at most kMaxRows. Row k (from 0) is numbered
//   k + 1, the Alt+number the window binds to choose(k).
// - Each row is a window of its own that takes the focus and carries a
//   name for screen readers ("1: the, 25 percent, seen 12 times"). A click
//   on it, or Enter or Space while it has the focus, chooses it; Up and
//   Down move between rows.
// - Choosing only calls the chooser with the row's token as the memory
//   spells it: the window inserts it and follows the new text.
// - The minimum size holds kMaxRows rows and the caption at the current
//   font; long tokens are elided, never widening the panel.
// - Colours follow setColours(), system colours until then; text that
//   would not read on the background is replaced (platform_colours.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>

class wxStaticText;

namespace corvane {
class Memory;
}

namespace corvane::ui {

class NextWordRow;

// The bars' colour on `background`: a blue that stands out from light and
// dark backgrounds with a contrast of at least 3 (what graphics want), or
// black or white on backgrounds between.
wxColour chanceBarColour(const wxColour& background);

class NextWordsPanel : public wxPanel {
 public:
  static constexpr std::size_t kMaxRows = 9;

  explicit NextWordsPanel(wxWindow* parent);

  void follow(const Memory& memory, std::u16string_view textBeforeCaret, bool wideAttention);
  // Shows what an empty text shows; for a memory that cannot be read now.
  void clear();

  std::size_t shownCount() const { return shown_.rows.size(); }
  // The token row `index` stands for, "" past the rows shown.
  std::u16string wordAt(std::size_t index) const;
  // Calls the chooser with wordAt(index); nothing past the rows shown.
  void choose(std::size_t index);
  void onChoose(std::function<void(const std::u16string& token)> chooser) { chooser_ = std::move(chooser); }

  void setColours(const wxColour& text, const wxColour& background);
  // The rows and the caption take the font too; the minimum size follows it.
  bool SetFont(const wxFont& font) override;

  // For tests and the window's layout: the caption's two lines and the
  // row windows (hidden past shownCount()).
  wxString contextLine() const;
  wxString detailLine() const;
  wxWindow* row(std::size_t index) const;

 private:
  // What one row shows; kept to tell whether anything changed.
  struct ShownRow {
    std::u16string token;  // what choosing the row hands on
    wxString word;         // the token as drawn: spaces and line breaks made visible
    wxString percent;      // "25", drawn as "25 %"
    wxString seen;         // "seen 12×"
    wxString spoken;       // the row's name for screen readers
    double chance = 0;
    bool operator==(const ShownRow&) const = default;
  };
  struct Shown {
    wxString context;
    wxString detail;
    std::vector<ShownRow> rows;
    bool operator==(const Shown&) const = default;
  };
  // Where a row draws its parts, the same in every row so that bars line up.
  struct Columns {
    int number = 0;
    int word = 0;
    int bar = 0;
    int percent = 0;
    int seen = 0;
    bool operator==(const Columns&) const = default;
  };

  // Widths of texts that do not change, at the panel's font.
  struct Metrics {
    int line = 0;
    int number = 0;
    int percent = 0;
    int seen = 0;
    int narrowestWord = 0;
  };

  void show(Shown shown);
  void measure();
  int rowHeight() const;
  int captionHeight() const;
  Columns columnsFor(int width) const;
  void breakDetail();
  void layOut();
  void paintColours();
  void focusRow(std::size_t index);

  friend class NextWordRow;

  Shown shown_;
  bool everShown_ = false;
  Columns columns_;
  Metrics metrics_;
  wxStaticText* context_ = nullptr;
  wxStaticText* detail_ = nullptr;
  std::vector<NextWordRow*> rows_;
  std::function<void(const std::u16string&)> chooser_;
  wxColour text_;
  wxColour background_;
};

}  // namespace corvane::ui
