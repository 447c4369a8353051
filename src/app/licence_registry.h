#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tandrel {

// A licence notice of software or data the application uses; the text is
// produced only when the licence page asks for it.
struct LicenceNotice {
  std::vector<std::string> packages;
  std::function<std::string()> text;
};

// Main thread only.
void addLicenceNotice(LicenceNotice notice);
const std::vector<LicenceNotice>& licenceNotices();

// Adds the notices of the outside programs, models, emoji set and fonts the
// application uses; later calls add nothing.
void registerBundledLicences();

}  // namespace tandrel
