// Where the words of the output area came from: the colour of each token's
// context order, and for each generated passage the longest run it copies
// from the corpus. Nothing here touches a widget: the window lays out what
// Generate returned, keeps it beside the text and paints from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "engine/corpus.h"
#include "engine/corpus_index.h"
#include "engine/generation.h"
#include "engine/memory.h"

namespace corvane::ui {

// Orders grouped for colouring: long contexts are rare, so 4 and 5 share a
// colour and every order from 6 on another.
struct OrderBucket {
  std::int32_t lowest;  // the bucket holds orders from here to the next bucket's lowest
  const char* label;    // shown in the legend
  const char* spoken;   // the legend entry's name for screen readers
};
inline constexpr std::array<OrderBucket, 6> kOrderBuckets{{{0, "0 start", "order 0, the topic or start word"},
                                                           {1, "1", "order 1"},
                                                           {2, "2", "order 2"},
                                                           {3, "3", "order 3"},
                                                           {4, "4-5", "orders 4 and 5"},
                                                           {6, "6+", "order 6 or more"}}};

std::size_t orderBucket(std::int32_t order);

using OrderPalette = std::array<wxColour, kOrderBuckets.size()>;
// The palette, of the two variants, that reads best on `background`: on
// light backgrounds from white to light grey, and dark ones from black to
// dark grey, every colour has a contrast of at least 4.5.
OrderPalette orderPalette(const wxColour& background);

// The background that marks the longest copied run of the passage pointed
// at: a marker's pale yellow under the palette for light backgrounds, a dark
// amber under the one for dark backgrounds. Every colour of that palette
// reads on it with a contrast of at least 4.5, and it stands apart from
// `background`.
wxColour copiedRunMark(const wxColour& background);

// [start, end) in the output area's positions.
struct TextRange {
  long start = 0;
  long end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A stretch of the output area, [start, end) in its positions: tokens of
// one bucket, or text no passage holds (the parting between passages).
struct OriginSpan {
  long start = 0;
  long end = 0;
  std::optional<std::size_t> bucket;
};

// One passage as the output area shows it.
struct ShownPassage {
  long start = 0;
  long end = 0;
  std::vector<std::u16string> tokens;
  // Measured at first need against the corpus loaded then; forgotten when
  // the corpus changes.
  std::optional<CopyFigures> copy;
  // Where each of `tokens` lies.
  std::vector<TextRange> tokenRanges;

  // Where the tokens of the longest copied run lie; nothing before the copy
  // is measured or when the passage copies nothing.
  std::optional<TextRange> copiedRange() const;
};

// The origins of the text in the output area, in the order of the text.
struct TextOrigins {
  std::vector<OriginSpan> spans;
  std::vector<ShownPassage> passages;

  // Appends the origins of `result`'s passages (generated with their
  // orders), laid over result.text written into the output area from `start`.
  void add(const Memory& memory, const GeneratedText& result, long start);
  // Text of `length` positions was inserted at `at` (or, negative, removed
  // from there): what lies after moves, what the change cut into is
  // forgotten.
  void shift(long at, long length);
  void clear();
  // The passage holding position `at`, or nullptr.
  ShownPassage* passageAt(long at);
};

// The marked `range` after text of `length` positions was inserted at `at`
// (or, negative, removed from there): what follows moves, and text inserted
// inside it or at either end joins it, since it may have taken the mark from
// the style where it was typed. Nothing once all of it is removed.
std::optional<TextRange> shiftedMark(TextRange range, long at, long length);

// What the label under the output area says about a passage's longest
// copied run; `corpus` is the one its figures were measured against.
wxString copiedRunText(const CopyFigures& copy, const Corpus& corpus);
inline const wxString kNoCorpusText =
    "No corpus is loaded, so where a passage was copied from cannot be shown (Data > Load Data...).";
inline const wxString kPointAtPassageText = "Point at a passage or select it to see the longest run it copies from the corpus.";

}  // namespace corvane::ui
