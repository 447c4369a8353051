#pragma once

#include <functional>
#include <string>

#include "core/export.h"

namespace tandrel {

class Messenger;

// Opens a web address in the user's default application; answers whether it
// was handed over. Safe to call from any thread.
using OpenLink = std::function<bool(const std::string& url)>;

// Only http, https and mailto addresses are opened: other schemes (file,
// javascript, smb, ...) could run or reveal something local.
TANDREL_EXPORT bool isOpenableLink(const std::string& url);

// An OpenLink over the link plug-in's channel ("launch" {url}). Refused
// addresses and failures of the plug-in answer false and are logged without
// the address.
OpenLink openLinkThrough(Messenger& messenger);

}  // namespace tandrel
