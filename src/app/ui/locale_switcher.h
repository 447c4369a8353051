#pragma once

#include "app/ui/language_chip.h"
#include "core/subscription.h"

namespace tandrel {

class Container;

// The language pill bound to the "locale" setting: shows the stored
// language and stores the one chosen, so the whole interface switches.
class LocaleSwitcher : public LanguageChip {
 public:
  explicit LocaleSwitcher(tandrel::Container& container);

 private:
  Subscription localeChanged_;
};

}  // namespace tandrel
