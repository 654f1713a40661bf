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

// Keys in the order the info panel lists them.
inline constexpr const char16_t* kInfoKeys[] = {
    u"model_name", u"total_node", u"total_cons", u"avg_ftop", u"avg_count",
    u"avg_thresh", u"max_thresh", u"mem_size",   u"data_load"};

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
