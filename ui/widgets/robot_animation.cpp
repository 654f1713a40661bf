/*
 * Plays a robot by showing one of four stacked bitmaps at a time. For Generate, a drawn length
 * sets how many timer ticks show a picture at work, and the tick after them stops the timer and
 * restores rest; training bypasses the timer and picks pictures from the draws it is given. Both
 * starts realign the stack first.
 */
#include "ui/widgets/robot_animation.h"


#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "engine/random.h"
#include "ui/widgets/accessible_name.h"

namespace corvane::ui {

namespace {

constexpr int kRobotSize = 128;
constexpr int kTickMs = 200;

}  // namespace

RobotAnimation::RobotAnimation(wxWindow* parent, wxSizer* column, const std::array<wxBitmap, kPictures>& pictures,
                               wxEvtHandler& timerOwner, corvane::ClassicRand& classic)
    : classic_(classic), timer_(&timerOwner) {
  const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;
  // The pictures at work sit on top of the one at rest and take no room of
  // their own.
  for (std::size_t k = 0; k < pictures_.size(); ++k) {
    const wxPoint place = k == 0 ? wxDefaultPosition : pictures_[0]->GetPosition();
    pictures_[k] = new wxStaticBitmap(parent, wxID_ANY, pictures[k], place, wxSize(kRobotSize, kRobotSize));
    setAccessibleName(pictures_[k], k == 0 ? "Robot at rest" : "Robot at work");
    column->Add(pictures_[k], 0, centred, 5);
    if (k > 0) pictures_[k]->Hide();
  }
}

RobotAnimation::~RobotAnimation() { timer_.Stop(); }

void RobotAnimation::startGenerating() {
  stackPictures();
  // The generator is shared, so an extra or missing draw here or in tick() would shift every
  // number taken after it.
  length_ = classic_.next() % 10 + 2;
  ticks_ = 0;
  timer_.Start(kTickMs, wxTIMER_CONTINUOUS);
}

bool RobotAnimation::tick() {
  // With a length of 2, ticks 1 and 2 show pictures and tick 3 ends the animation.
  if (++ticks_ <= length_) {
    // The remainder 0 to 2 gives pictures 3 to 1, so the resting one is not picked.
    show(3 - classic_.next() % 3);
    return true;
  }
  timer_.Stop();
  rest();
  return false;
}

void RobotAnimation::startTraining() { stackPictures(); }

void RobotAnimation::showDraw(int draw) {
  // Draws 0, 1 and 2 show pictures 3, 2 and 1.
  if (draw >= 0 && draw < 3) show(3 - draw);
}

void RobotAnimation::stackPictures() {
  for (std::size_t k = 1; k < pictures_.size(); ++k) pictures_[k]->Move(pictures_[0]->GetPosition());
}

void RobotAnimation::show(int picture) {
  for (int k = 0; k < kPictures; ++k) pictures_[static_cast<std::size_t>(k)]->Show(k == picture);
}

}  // namespace corvane::ui
