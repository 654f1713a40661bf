// What must hold after every step of the soak walk, and at its end.
//
// After each step: the window answered within 5 seconds; no GTK, GLib or
// pixman warning or critical was said; every file refused got a failure
// message and none a success message, and every good file its success;
// only the files a successful save or export wrote changed; the info
// panel shows the engine's figures of the memory and the memory's derived
// state is whole (both when no training run owns the memory); a memory
// loaded back from a file the walk saved has the figures it was saved
// with; the resident size after 1,000 steps is within 1.5 times that
// after 100, both measured right after clearing everything.
// At the end: every memory the walk saved loads with its figures, and the
// fixture files hold the bytes they were made with.
#pragma once

#include <cstddef>
#include <vector>

#include "soak_prompts.h"

namespace corvane::soak {

class Walk;

// The window's promise is 5 seconds. A sanitized build runs everything
// several times slower: there the limit still catches a hang, not the
// checked build's own cost.
#ifndef CORVANE_SOAK_SLOWDOWN
#define CORVANE_SOAK_SLOWDOWN 1
#endif
inline constexpr double kAnswerSeconds = 5.0 * CORVANE_SOAK_SLOWDOWN;

void checkStep(Walk& walk, const std::vector<PromptEvent>& events);
void checkAtEnd(Walk& walk);

// The process's resident size now, after handing freed memory back to the
// system, and its peak.
std::size_t residentBytes();
std::size_t peakResidentBytes();

}  // namespace corvane::soak
