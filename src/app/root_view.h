#pragma once

namespace tandrel {

class Container;
class TandrelView;

// Builds the application root into the view (theme, the texts of the chosen
// language, the route table) and keeps it for the run. The last step of the
// start-up; runs on the main thread.
void runRootView(TandrelView& view, Container& container);

}  // namespace tandrel
