#pragma once

// The introduction's position: which of its seven steps shows and from which
// side the last change came. Lives as long as the intro stage, so a rebuilt
// page (a language change) keeps it.

namespace tandrel {

class OnboardingSteps {
 public:
  static constexpr int kCount = 7;

  enum class Change { none, moved, finished };

  int step() const { return step_; }
  bool movingForward() const { return movingForward_; }
  bool isLast() const { return step_ == kCount - 1; }

  // The one way the step changes: past the last step finishes, below the
  // first does nothing, anything else moves (also to the same step, which
  // restarts its illustration).
  Change goToStep(int n) {
    if (n >= kCount) return Change::finished;
    if (n < 0) return Change::none;
    movingForward_ = step_ < n;
    step_ = n;
    return Change::moved;
  }

 private:
  int step_ = 0;
  bool movingForward_ = true;
};

}  // namespace tandrel
