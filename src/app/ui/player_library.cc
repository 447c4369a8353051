#include "app/ui/player_library.h"

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <stdexcept>

namespace tandrel {

void initPlayerLibrary() {
  static bool done = false;
  if (done) return;
  const unsigned long loaded = mpv_client_api_version();
  if ((loaded >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
    std::printf(
        "----------------------------------------------------------------\n"
        "Quorvel needs libmpv with client API %lu.x, but found %lu.%lu.\n"
        "Install the libmpv package of your distribution (for example\n"
        "\"sudo apt install libmpv2\") and start Quorvel again.\n"
        "----------------------------------------------------------------\n",
        static_cast<unsigned long>(MPV_CLIENT_API_VERSION >> 16), loaded >> 16, loaded & 0xffff);
    std::fflush(stdout);
    throw std::runtime_error("libmpv client API mismatch");
  }
  std::setlocale(LC_NUMERIC, "C");
  done = true;
}

}  // namespace tandrel
