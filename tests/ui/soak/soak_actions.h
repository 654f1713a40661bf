// What the soak walk can do with the window, each as a user would: every
// menu item, button, dialog answer, typed word, file drop, resize and
// style change. Each action says when a user could take it (a greyed item
// cannot be clicked) and how often the walk picks it.
#pragma once

#include <vector>

namespace corvane::soak {

class Walk;

struct Action {
  const char* name;
  int weight;
  // Whether a user could take it now; none: always, or when its menu item
  // is on.
  bool (*available)(Walk&) = nullptr;
  // What it does; none: a click on its menu item.
  void (*run)(Walk&) = nullptr;
  // The menu item it clicks, or whose dialog it answers.
  const char* menu = nullptr;
  const char* item = nullptr;
};

bool canTake(Walk& walk, const Action& action);
void take(Walk& walk, const Action& action);

const std::vector<Action>& soakActions();

// Stops a run, or clears the output, the corpus and the memory through
// their commands: the state the resident size is measured in.
extern const Action kClearEverything;

// Clear Text once the output holds more than this many characters. The
// control lays its whole text out again on a resize and, with Show Where
// Words Came From on, on every Generate: past about this length that takes
// seconds under AddressSanitizer, beyond the 5 seconds the window must
// answer in, whatever else it does.
inline constexpr long kLongestOutput = 20000;
extern const Action kClearLongOutput;

}  // namespace corvane::soak
