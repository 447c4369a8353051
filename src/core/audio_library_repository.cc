#include "core/audio_library_repository.h"

namespace tandrel {

std::optional<AudioLibraryRow> AudioLibraryRepository::findByCacheKey(
    const std::string& key) const {
  return db_->run([key](DbSession& s) {
    return s.firstRowOrNull<AudioLibraryRow>("\"cache_key\" = ?", {key});
  });
}

}  // namespace tandrel
