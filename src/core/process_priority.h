#pragma once

namespace tandrel {

// How child processes are started: low runs them under "nice -n 10".
enum class ProcessPriority { normal, low };

}  // namespace tandrel
