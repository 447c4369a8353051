#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;

// The model button of the voice clean-up: asks for one ".rnnn" file and, on
// a worker, installs it as the denoise model once FFmpeg accepts it
// (`installDenoiseModel`). When the context is still shown afterwards,
// onInstalled runs (the panel follows the model file) and the installed
// message shows; errors become the context's error message. A cancelled
// chooser does nothing. Main thread.
void importDenoiseModel(Gtk::Widget& context, Container& container,
                        std::function<void()> onInstalled = {});

}  // namespace tandrel
