/*
 * Supplies the empty default tab set and the shared media-kind filter, which stores a new kind
 * before telling its listeners and stays silent when nothing changed.
 */
#include "editor/library_providers.h"

namespace tandrel {

const Provider<LibraryTabs> libraryTabsProvider{"libraryTabsProvider",
                                                [](ProviderRef&) { return LibraryTabs(); }};

void MediaKindFilter::set(std::optional<MediaKind> kind) {
  if (kind == value_) return;
  value_ = kind;
  changed_.notify();
}

const Provider<std::shared_ptr<MediaKindFilter>> mediaKindFilterProvider{
    "mediaKindFilterProvider", [](ProviderRef&) { return std::make_shared<MediaKindFilter>(); }};

}  // namespace tandrel
