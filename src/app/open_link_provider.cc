/*
 * Builds the link opener from the messenger, obtained with read rather than watch when the
 * provider is built.
 */
#include "app/open_link_provider.h"

#include "app/app_providers.h"
#include "app/container.h"

namespace tandrel {

const Provider<OpenLink> openLinkProvider{"openLinkProvider", [](ProviderRef& ref) {
                                            return openLinkThrough(*ref.read(messengerProvider));
                                          }};

}  // namespace tandrel
