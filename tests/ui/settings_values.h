// Settings values the settings dialog and remembered-state tests share.
#pragma once

#include <gtest/gtest.h>

#include "engine/memory.h"

namespace corvane::testing {

// Compares field by field, so that a failure names the setting that differs. A field added to
// Settings needs a line here as well, or the tests pass without looking at it.
inline void expectSameSettings(const Settings& actual, const Settings& expected) {
  EXPECT_EQ(actual.lowerCase, expected.lowerCase);
  EXPECT_EQ(actual.threshold, expected.threshold);
  EXPECT_EQ(actual.limitLayers, expected.limitLayers);
  EXPECT_EQ(actual.length, expected.length);
  EXPECT_EQ(actual.adventurous, expected.adventurous);
  EXPECT_EQ(actual.wideAttention, expected.wideAttention);
  EXPECT_EQ(actual.linkOrder, expected.linkOrder);
  EXPECT_EQ(actual.sentenceExtension, expected.sentenceExtension);
  EXPECT_EQ(actual.maxSearch, expected.maxSearch);
  EXPECT_EQ(actual.maxCopiedRun, expected.maxCopiedRun);
  EXPECT_EQ(actual.draftsPerGenerate, expected.draftsPerGenerate);
}

// Every field away from its default, inside the sliders' ranges.
inline Settings changedSettings() {
  // Starts from the defaults, so a field left out below keeps its default value, and a test could
  // not tell whether that field was applied, remembered or lost.
  Settings changed;
  changed.lowerCase = true;
  changed.threshold = 37;
  changed.limitLayers = true;
  changed.length = 120;
  changed.adventurous = true;
  changed.wideAttention = true;
  changed.linkOrder = 4;
  changed.sentenceExtension = 55;
  changed.maxSearch = 250000;
  changed.maxCopiedRun = 24;
  changed.draftsPerGenerate = 5;
  return changed;
}

}  // namespace corvane::testing
