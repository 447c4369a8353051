#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

class AppLocalizations;

// Registers the texts of a view: AppLocalizations::of answers them for the
// widget and everything inside it, in windows it is transient for, and in
// popovers and menus attached to it. The application root registers its
// window at each build; a later registration replaces the earlier one.
void setScopeTexts(Gtk::Widget& scope, const AppLocalizations& texts);

}  // namespace tandrel
