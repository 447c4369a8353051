/*
 * Supplies the OpenLink bound to the messenger from messengerProvider; that messenger must outlive
 * the function, which refers to it.
 */
#include "core/open_link_provider.h"

#include "core/app_providers.h"
#include "core/container.h"

namespace tandrel {

const Provider<OpenLink> openLinkProvider{"openLinkProvider", [](ProviderRef& ref) {
                                            return openLinkThrough(*ref.read(messengerProvider));
                                          }};

}  // namespace tandrel
