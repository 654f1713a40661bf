// The robot of the side panel: a picture at rest and three at work, stacked
// in one place so that one shows at a time. The robot works while Generate's
// animation plays (a timer shows a random number of pictures at work) and
// while a training run reports (the worker's draw picks the picture).
//
// Built, used and destroyed on the user-interface thread only.
#pragma once

#include <array>

#include <wx/bitmap.h>
#include <wx/timer.h>

#include "engine/random.h"

class wxSizer;
class wxStaticBitmap;
class wxWindow;

namespace corvane::ui {

class RobotAnimation {
 public:
  static constexpr int kPictures = 4;  // 0 is the robot at rest

  // Adds the pictures to `column` of `parent`; the timer's events go to
  // `timerOwner`, which hands each one to tick(). Draws from `classic`, the
  // generator Generate draws from too, so that the animation and the text
  // take their numbers in one sequence.
  RobotAnimation(wxWindow* parent, wxSizer* column, const std::array<wxBitmap, kPictures>& pictures,
                 wxEvtHandler& timerOwner, corvane::ClassicRand& classic);
  ~RobotAnimation();
  RobotAnimation(const RobotAnimation&) = delete;
  RobotAnimation& operator=(const RobotAnimation&) = delete;

  // Generate's animation: a random length of 2 to 11 ticks, one draw of the
  // C library's generator.
  void startGenerating();
  // One tick of the timer: shows a random picture at work and answers true,
  // or, once the length is played, puts the robot to rest, stops the timer
  // and answers false.
  bool tick();
  bool generating() const { return timer_.IsRunning(); }
  int generationLength() const { return length_; }
  wxTimer& timer() { return timer_; }

  // A training run: the pictures follow the worker's draws (0..9); draws of
  // 3 and more leave the picture shown.
  void startTraining();
  void showDraw(int draw);

  // The robot at rest, and nothing else.
  void rest() { show(0); }
  wxStaticBitmap* picture(int k) const { return pictures_[static_cast<std::size_t>(k)]; }

 private:
  // A window move can leave the pictures at work where the resting one was;
  // they are put back on it before they show.
  void stackPictures();
  void show(int picture);

  std::array<wxStaticBitmap*, kPictures> pictures_{};
  corvane::ClassicRand& classic_;
  wxTimer timer_;
  int ticks_ = 0;
  int length_ = 10;
};

}  // namespace corvane::ui
