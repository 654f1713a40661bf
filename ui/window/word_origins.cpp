/*
 * Lays generated passages over the positions of the output area and keeps that record in step with
 * later edits. TextOrigins::add() fills two parallel records: `spans`, stretches of text by order
 * bucket, and `passages`, the tokens with the range of each. shift() has to be told of each change
 * to the text, since both records hold absolute positions. copiedRange() turns a copy's token
 * indices into such positions, and shiftedMark() carries a marked range through an edit by rules
 * of its own. The palette and the copied-run mark are picked by one shared test of the background,
 * so they match.
 */
#include "ui/window/word_origins.h"

#include <algorithm>

#include "ui/widgets/platform_colours.h"
#include "ui/widgets/wx_text.h"

namespace corvane::ui {

namespace {

// Okabe and Ito's colour-blind-safe hues (with Paul Tol's wine and indigo
// for the ends), darkened for light backgrounds and lightened for dark ones
// until each reads as text.
const OrderPalette kForLightBackgrounds{wxColour(0x88, 0x22, 0x55), wxColour(0xA0, 0x44, 0x00),
                                        wxColour(0x72, 0x5B, 0x00), wxColour(0x0F, 0x6B, 0x2E),
                                        wxColour(0x00, 0x5F, 0x99), wxColour(0x33, 0x22, 0x88)};
const OrderPalette kForDarkBackgrounds{wxColour(0xE8, 0xA0, 0xC8), wxColour(0xF0, 0x90, 0x50),
                                       wxColour(0xF0, 0xE4, 0x42), wxColour(0x44, 0xC4, 0x94),
                                       wxColour(0x66, 0xBE, 0xF0), wxColour(0xB0, 0xA4, 0xFF)};

// A palette counts as only as readable as its worst colour, so one that is hard to read cannot
// hide behind five good ones.
double weakestContrast(const OrderPalette& palette, const wxColour& background) {
  double weakest = 21;
  for (const wxColour& colour : palette) weakest = std::min(weakest, contrastRatio(colour, background));
  return weakest;
}

// A tie goes to the light palette. orderPalette() and copiedRunMark() must both decide here, or
// the mark could end up under colours of the other palette.
bool lightPaletteFor(const wxColour& background) {
  return weakestContrast(kForLightBackgrounds, background) >= weakestContrast(kForDarkBackgrounds, background);
}

// Line breaks would make the excerpt take several lines of the label.
wxString excerptOf(const Corpus& corpus, std::size_t first, std::size_t length) {
  constexpr std::size_t kExcerptCharacters = 70;
  std::u16string text;
  // Stops once the text is past the limit, so a very long run is not joined in full; the corpus
  // size bounds a run that would reach past its end.
  for (std::size_t k = first; k < first + length && k < corpus.size() && text.size() <= kExcerptCharacters; ++k)
    text += corpus[k];
  std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\n' || c == u'\r' || c == u'\t'; }, u' ');
  wxString excerpt = toWx(text).Strip(wxString::both);
  if (excerpt.length() > kExcerptCharacters) excerpt = excerpt.Left(kExcerptCharacters) + "...";
  return excerpt;
}

}  // namespace

// Relies on the `lowest` values ascending. Order 5 passes 1, 2, 3 and 4 but not 6, so it lands in
// bucket 4 ("4-5"); a negative order stays in bucket 0.
std::size_t orderBucket(std::int32_t order) {
  std::size_t bucket = 0;
  while (bucket + 1 < kOrderBuckets.size() && order >= kOrderBuckets[bucket + 1].lowest) ++bucket;
  return bucket;
}

OrderPalette orderPalette(const wxColour& background) {
  return lightPaletteFor(background) ? kForLightBackgrounds : kForDarkBackgrounds;
}

wxColour copiedRunMark(const wxColour& background) {
  return lightPaletteFor(background) ? wxColour(0xFF, 0xE0, 0x80) : wxColour(0x5C, 0x30, 0x12);
}

void TextOrigins::add(const Memory& memory, const GeneratedText& result, long start) {
  const std::u16string& text = result.text;
  std::size_t cursor = 0;  // in result.text
  long position = start;   // in the output area, which counts characters, not UTF-16 units
  // Moves `cursor` and `position` together up to `to` and records the text passed over, with no
  // bucket when it belongs to no token.
  const auto advance = [&](std::size_t to, std::optional<std::size_t> bucket) {
    if (to == cursor) return;
    // Measured on the converted text: a surrogate pair is two units in `text` but one position
    // where wchar_t has 32 bits.
    const long end = position + static_cast<long>(toWx(std::u16string_view(text).substr(cursor, to - cursor)).length());
    // Touching stretches of one bucket become one span, so neighbouring tokens of orders 4 and 5
    // share one.
    if (!spans.empty() && spans.back().bucket == bucket && spans.back().end == position)
      spans.back().end = end;
    else
      spans.push_back({position, end, bucket});
    position = end;
    cursor = to;
  };
  for (const GeneratedPassage& generated : result.passages) {
    ShownPassage passage;
    for (std::size_t k = 0; k < generated.words.size(); ++k) {
      const std::u16string* token = memory.tokenOf(generated.words[k]);
      if (token == nullptr || token->empty()) continue;
      // Searching from `cursor` makes a repeated word match its next occurrence, not an earlier
      // one.
      const std::size_t found = text.find(*token, cursor);
      if (found == std::u16string::npos) break;  // not as decoded: colour no further
      advance(found, std::nullopt);
      // Set after the gap has been passed, so the parting before a passage stays outside it.
      if (passage.tokens.empty()) passage.start = position;
      const long tokenStart = position;
      const std::int32_t order = k < generated.orders.size() ? generated.orders[k] : 0;
      advance(found + token->size(), orderBucket(order));
      passage.tokens.push_back(*token);
      passage.tokenRanges.push_back({tokenStart, position});
    }
    passage.end = position;
    passage.copy = generated.copy;
    if (!passage.tokens.empty()) passages.push_back(std::move(passage));
  }
}

// Inserting 3 at 10 moves [10, 15) to [13, 18), leaves [5, 10) alone and drops [8, 12). Removing 3
// there, length -3, cuts [10, 13): [13, 20) becomes [10, 17) and [5, 12) is dropped.
void TextOrigins::shift(long at, long length) {
  const long cutEnd = length < 0 ? at - length : at;
  const auto cutInto = [&](long first, long end) { return first < cutEnd && end > at; };
  const auto move = [&](long& first, long& end) {
    if (first >= at) {
      first += length;
      end += length;
    }
  };
  // Dropping comes before moving, because cutInto() compares with the positions from before the
  // change.
  std::erase_if(spans, [&](const OriginSpan& span) { return cutInto(span.start, span.end); });
  std::erase_if(passages, [&](const ShownPassage& passage) { return cutInto(passage.start, passage.end); });
  for (OriginSpan& span : spans) move(span.start, span.end);
  for (ShownPassage& passage : passages) {
    move(passage.start, passage.end);
    for (TextRange& token : passage.tokenRanges) move(token.start, token.end);
  }
}

void TextOrigins::clear() {
  spans.clear();
  passages.clear();
}

// The end is exclusive, so the position just after the last token is in no passage. The pointer
// holds only until `passages` is next changed.
ShownPassage* TextOrigins::passageAt(long at) {
  for (ShownPassage& passage : passages)
    if (at >= passage.start && at < passage.end) return &passage;
  return nullptr;
}

// A run with passageStart 2 and length 3 covers tokens 2 to 4, from the start of the first to the
// end of the last. Figures that reach past the tokens recorded give nothing.
std::optional<TextRange> ShownPassage::copiedRange() const {
  if (!copy || copy->longest.length == 0) return std::nullopt;
  const std::size_t first = copy->longest.passageStart;
  const std::size_t last = first + copy->longest.length - 1;
  if (last >= tokenRanges.size()) return std::nullopt;
  return TextRange{tokenRanges[first].start, tokenRanges[last].end};
}

// With [10, 20), inserting 3 at 9 gives [13, 23), at 10 or at 20 gives [10, 23), and at 21 changes
// nothing.
std::optional<TextRange> shiftedMark(TextRange range, long at, long length) {
  if (length >= 0) {
    if (at < range.start) range.start += length;
    if (at <= range.end) range.end += length;
    return range;
  }
  // Positions in what was removed fall to its start.
  const auto after = [&](long position) { return position <= at ? position : std::max(at, position + length); };
  // Removing 8 at 15 turns [10, 20) into [10, 15); removing 8 at 5 turns it into [5, 12).
  range = {after(range.start), after(range.end)};
  if (range.start >= range.end) return std::nullopt;
  return range;
}

wxString copiedRunText(const CopyFigures& copy, const Corpus& corpus) {
  const CopiedRun& run = copy.longest;
  if (run.length == 0) return "This passage copies no word of the corpus.";
  return wxString::Format("Longest copied run: %zu token%s, from line %zu of the corpus: \"%s\"", run.length,
                          run.length == 1 ? "" : "s", run.line, excerptOf(corpus, run.corpusToken, run.length));
}

}  // namespace corvane::ui
