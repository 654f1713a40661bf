// Memory statistics and the texts the info panel shows.
//
// Memory::statistics() derives the eight statistics from the running totals
// that creation and training keep (no pass over the table); memoryInfo()
// words them, with the name and the corpus size, as nine display texts.
// Both are cheap enough to compute whenever the texts are shown.
#pragma once

#include <map>
#include <string>

#include "engine/memory.h"

namespace corvane {

// The keys of the info texts: short names from the first versions that
// `info` still prints for scripts (an "avg_thresh" is the average order).
// The code names them by what they are.
namespace info_key {
inline constexpr const char16_t* kModelName = u"model_name";
inline constexpr const char16_t* kNeurons = u"total_node";
inline constexpr const char16_t* kConnections = u"total_cons";
inline constexpr const char16_t* kAverageConnections = u"avg_ftop";
inline constexpr const char16_t* kAverageActivation = u"avg_count";
inline constexpr const char16_t* kAverageOrder = u"avg_thresh";
inline constexpr const char16_t* kMaxOrder = u"max_thresh";
inline constexpr const char16_t* kMegabytesOnRam = u"mem_size";
inline constexpr const char16_t* kCorpusTokens = u"data_load";
}  // namespace info_key

// Keys in the order `info` lists them.
inline constexpr const char16_t* kInfoKeys[] = {
    info_key::kModelName,         info_key::kNeurons,       info_key::kConnections,
    info_key::kAverageConnections, info_key::kAverageActivation, info_key::kAverageOrder,
    info_key::kMaxOrder,          info_key::kMegabytesOnRam, info_key::kCorpusTokens};

using MemoryInfoMap = std::map<std::u16string, std::u16string>;

// The figures of the info panel as numbers: the statistics, and what the
// panel shows beside them.
struct PanelFigures {
  Statistics statistics;
  std::int64_t connections = 0;     // the links, and a prefix and a suffix per neuron
  std::int32_t megabytesOnRam = 0;  // the table and the link lists, estimated
};
PanelFigures panelFigures(const Memory& m);

// The nine texts of `m`, one per key of kInfoKeys.
MemoryInfoMap memoryInfo(const Memory& m);

// The totals a full pass over the neuron table gives. The running totals of
// a Memory always equal these; building one starts from them.
StatisticTotals countTotals(const Memory& m);

}  // namespace corvane
