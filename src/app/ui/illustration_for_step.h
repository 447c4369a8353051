#pragma once

namespace tandrel {

class StageIllustration;

// A new illustration of an introduction step (0 platforms, 1 face crop,
// 2 editor, 3 export, 4 transcript, 5 privacy, any other the AI step) at the
// animation value v. Not yet managed: the caller manages or owns it.
StageIllustration* illustrationForStep(int step, double v);

}  // namespace tandrel
