/*
 * Loads libmpv, compares its major client API version with the one in the headers, and sets the
 * number locale, in that order. Only a run that passes every step is remembered, so a call after a
 * failure tries again.
 */
#include "app/ui/player_library.h"

#include <clocale>
#include <cstdio>
#include <stdexcept>

#include "preview/mpv_library.h"

namespace tandrel {
namespace {

void printPlayerLibraryHelp(const std::string& problem) {
  std::printf(
      "----------------------------------------------------------------\n"
      "%s\n"
      "Install the libmpv package of your distribution (for example\n"
      "\"sudo apt install libmpv2\") and start Quorvel again.\n"
      "----------------------------------------------------------------\n",
      problem.c_str());
  std::fflush(stdout);
}

}  // namespace

void initPlayerLibrary() {
  static bool done = false;
  if (done) return;
  const MpvLibrary* library = nullptr;
  try {
    library = &mpvLibrary();
  } catch (const MpvLibraryMissing& missing) {
    printPlayerLibraryHelp("Quorvel needs libmpv, which could not be loaded:\n" +
                           std::string(missing.what()));
    throw;
  }
  const unsigned long loaded = library->client_api_version();
  // The major version is in the upper 16 bits and the minor in the lower: 0x20003 reads as 2.3. A
  // differing minor is accepted.
  if ((loaded >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
    char problem[128];
    std::snprintf(
        problem, sizeof problem, "Quorvel needs libmpv with client API %lu.x, but found %lu.%lu.",
        static_cast<unsigned long>(MPV_CLIENT_API_VERSION >> 16), loaded >> 16, loaded & 0xffff);
    printPlayerLibraryHelp(problem);
    throw std::runtime_error("libmpv client API mismatch");
  }
  // This must come after anything that calls setlocale(LC_ALL, ""), since later calls to this
  // function return early and would not put it back.
  std::setlocale(LC_NUMERIC, "C");
  done = true;
}

}  // namespace tandrel
