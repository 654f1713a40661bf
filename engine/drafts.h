// The best of several drafts: generateText() drawn N times from the same
// random sources, keeping the most fluent text among those that met the
// limit on copied runs. Fluency is the smoothed cost per token (scoring.h)
// with contexts cut to kDraftContextOrder tokens: local fluency, which does
// not reward copying long runs of the corpus as the full-order cost would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/generation.h"
#include "engine/random.h"
#include "engine/scoring.h"

namespace corvane {

class Memory;
struct Settings;

inline constexpr int kMaxDrafts = 100;
// About three words with the spaces between them.
inline constexpr std::int32_t kDraftContextOrder = 6;

struct Draft {
  std::size_t tokens = 0;
  double bitsPerToken = 0;
  // It wrote text, within the limit on copied runs.
  bool eligible = false;
};

struct DraftedText {
  GeneratedText text;         // the kept draft, or the first one's failure
  std::vector<Draft> drafts;  // in the order drawn; empty for a single draft
  std::size_t kept = 0;
};

// A scorer for drafts of `m`; building it reads the whole memory once, so
// a caller generating often keeps it while the memory stays the same.
TextScorer draftScorer(const Memory& m);

// Draws `drafts` (1 to kMaxDrafts) texts as generateText() does and keeps the
// cheapest eligible one, the first of equals. One draft is generateText()
// itself: the same text from the same seed, and no scoring. An unknown word
// ends the drawing at once. When no draft is eligible, the first one's
// failure is returned, with the walks or passages of all drafts counted in
// `drawn` and the shortest refused run among them.
DraftedText generateBestOf(Memory& m, RandomSources& random, const Settings& settings, const std::u16string& topic,
                           const std::u16string& target, const GenerationOptions& options, int drafts,
                           const TextScorer* scorer = nullptr);

}  // namespace corvane
