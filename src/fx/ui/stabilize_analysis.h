#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;

// Measures the shake of a main-sequence segment of the controller's reel
// and commits its stabilisation as one undo step. The segment's source file
// (never its proxy) is read on a worker; errors show in the context's
// message bar. setBusy(true) runs at the start and setBusy(false) at the
// end, the latter only while `alive` (the section's life token) lives.
// Nothing happens when the segment or its asset is missing or the section
// is gone. Main thread only.
void runStabilizeAnalysis(Gtk::Widget& context, Container& container,
                          TimelineController& controller, const std::string& segmentId,
                          double strength, std::function<void(bool)> setBusy,
                          std::weak_ptr<const void> alive);

}  // namespace tandrel
