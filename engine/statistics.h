// Memory statistics and the texts the info panel shows.
//
// refreshStatistics() derives the eight statistics fields of the Memory from
// the running totals that creation and training keep (no pass over the
// table) and publishes nine display texts in MemoryInfo. The training worker
// refreshes after each batch while the window reads the texts, so the map is
// only reached through a copy taken under its lock.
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

// A copy of the nine current texts.
MemoryInfoMap memoryInfo();
std::u16string memoryInfoText(const std::u16string& key);

void refreshStatistics();

// The totals a full pass over the neuron table gives. The running totals of
// the Memory must always equal these; loading a file starts from them.
StatisticTotals countTotals(const Memory& m);

}  // namespace corvane
