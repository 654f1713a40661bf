/*
 * Generates a text several times over and keeps the eligible draft that costs the fewest bits per
 * token. The first draft comes before any scoring, so a request for one draft, or a text with an
 * unknown word, returns at once with no scorer built and no drafts listed. Otherwise each draft is
 * measured and recorded, eligible or not, and the winner's index is reported.
 */
#include "engine/drafts.h"

#include <algorithm>
#include <string_view>

#include "engine/memory.h"

namespace corvane {

namespace {

bool wroteText(const GeneratedText& text) { return !text.unknownWord() && !text.copyLimitUnmet && !text.text.empty(); }

// Each passage is scored as a text of its own: a linked passage starts anew.
Draft measure(const Memory& memory, const TextScorer& scorer, const GeneratedText& text) {
  Draft draft;
  draft.eligible = wroteText(text);
  double bits = 0;
  std::vector<std::u16string_view> tokens;
  for (const GeneratedPassage& passage : text.passages) {
    tokens.clear();
    for (NeuronId word : passage.words) {
      // A word without a token still adds an empty view, which keeps tokens in step with
      // passage.words.
      const std::u16string* token = memory.tokenOf(word);
      tokens.push_back(token ? std::u16string_view(*token) : std::u16string_view());
    }
    const TextScore score = scorer.score(passage.words, tokens);
    bits += score.bits;
    draft.tokens += score.tokens;
  }
  // Weighted by tokens, not averaged over passages: 30 bits on 10 tokens and 50 bits on 30 give 80
  // / 40 = 2.0.
  draft.bitsPerToken = draft.tokens == 0 ? 0.0 : bits / double(draft.tokens);
  return draft;
}

}  // namespace

TextScorer draftScorer(const Memory& m) { return TextScorer(m, ScoringOptions{.maxContextOrder = kDraftContextOrder}); }

DraftedText generateBestOf(Memory& memory, RandomSources& random, const Settings& settings,
                           const std::u16string& topic, const std::u16string& target,
                           const GenerationOptions& options, int drafts, const TextScorer* scorer) {
  DraftedText result;
  result.text = generateText(memory, random, settings, topic, target, options);
  if (drafts <= 1 || result.text.unknownWord()) return result;
  // Declared at function level because scorer may point into it until the last draft is measured.
  std::optional<TextScorer> ownScorer;
  if (!scorer) scorer = &ownScorer.emplace(draftScorer(memory));
  result.drafts.push_back(measure(memory, *scorer, result.text));
  std::optional<std::size_t> best;
  if (result.drafts.back().eligible) best = 0;
  std::size_t drawn = result.text.drawn, shortestRefused = result.text.shortestRefusedRun;
  for (int k = 1; k < std::min(drafts, kMaxDrafts); ++k) {
    GeneratedText text = generateText(memory, random, settings, topic, target, options);
    const Draft draft = measure(memory, *scorer, text);
    result.drafts.push_back(draft);
    drawn += text.drawn;
    // 0 stands for no refused run, so it must not win as the minimum: 0, 7 and 5 give 5.
    if (text.shortestRefusedRun != 0 && (shortestRefused == 0 || text.shortestRefusedRun < shortestRefused))
      shortestRefused = text.shortestRefusedRun;
    // The strict comparison keeps the earlier of equal drafts.
    if (draft.eligible && (!best || draft.bitsPerToken < result.drafts[*best].bitsPerToken)) {
      best = result.drafts.size() - 1;
      result.text = std::move(text);
    }
  }
  if (best) {
    result.kept = *best;
  } else {
    // With no eligible draft the first text stays, but its figures now cover all the drafts.
    result.text.drawn = drawn;
    result.text.shortestRefusedRun = shortestRefused;
  }
  return result;
}

}  // namespace corvane
