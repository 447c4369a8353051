/*
 * Appends one timestamped line per call to the file named by the environment, opening and closing
 * it each time; failures are silently ignored.
 */
#include "core/startup_marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tandrel {

void markStartup(const char* name) {
  // Looked up once, on the first call; later changes to the variable have no effect.
  static const char* const file = std::getenv("TANDREL_STARTUP_MARKS");
  if (file == nullptr || *file == '\0') return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  // Microseconds: 2 s and 5,000,000 ns give 2005000.
  const int length =
      std::snprintf(line, sizeof line, "%s %lld\n", name,
                    static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
  const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write of a whole line: marks from several threads never interleave.
  [[maybe_unused]] const ssize_t written = write(fd, line, std::size_t(length));
  close(fd);
}

}  // namespace tandrel
