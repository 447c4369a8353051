#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/json_fwd.h"

namespace tandrel {

class PcrePattern;

// A line with its protected texts hidden behind tokens ⟦0⟧, ⟦1⟧, ...
struct MaskedLine {
  // Each as it stood in the line, numbered by position.
  std::vector<std::string> protectedTexts;
  std::string masked;
};

// Hides glossary terms (whole words, any case), hashtags, mentions and web
// addresses from translation. Immutable; mask is thread-safe.
class TranslationMasker {
 public:
  explicit TranslationMasker(const std::vector<std::string>& glossaryTerms);
  ~TranslationMasker();
  TranslationMasker(TranslationMasker&&) noexcept;

  MaskedLine mask(const std::string& line) const;
  // The trimmed terms, longest first.
  const std::vector<std::string>& terms() const { return terms_; }

 private:
  std::vector<std::string> terms_;
  std::vector<std::unique_ptr<PcrePattern>> termPatterns_;
};

// Puts the protected texts back; tokens the translation lost are appended,
// unknown numbers dropped, white space collapsed.
std::string restoreMaskedTokens(const std::string& translated,
                                const std::vector<std::string>& protectedTexts);

// Splits items in order into batches of at most 40 items and 3,500 of size
// (an item larger than that alone).
std::vector<std::vector<size_t>> batchTranslationLines(const std::vector<size_t>& itemSizes);

template <class T>
std::vector<std::vector<T>> batchTranslationLines(const std::vector<T>& items,
                                                  const std::function<size_t(const T&)>& sizeOf) {
  std::vector<size_t> sizes;
  sizes.reserve(items.size());
  for (const T& item : items) sizes.push_back(sizeOf(item));
  std::vector<std::vector<T>> batches;
  for (const auto& indices : batchTranslationLines(sizes)) {
    auto& batch = batches.emplace_back();
    for (size_t index : indices) batch.push_back(items[index]);
  }
  return batches;
}

std::string buildTranslationRequest(const std::string& targetLanguage,
                                    const std::vector<std::string>& maskedLines);
std::string translationSystemPrompt(const std::string& targetLanguage);
// Line id to trimmed translation; entries out of range, blank or malformed
// are left out.
std::map<int, std::string> parseTranslatedLines(const Json& answer, size_t lineCount);
// Proposed highlight keywords: lower-cased, trimmed, one word each.
std::vector<std::string> cleanKeywords(const std::vector<std::string>& proposed);

}  // namespace tandrel
