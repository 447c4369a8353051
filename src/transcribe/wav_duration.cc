/*
 * Computes a WAVE file's length by walking its chunks: the byte rate comes from "fmt " and is
 * divided into the size of "data". The samples themselves are not read. A file that breaks off
 * early, or has "data" before "fmt ", gives none.
 */
#include "transcribe/wav_duration.h"

#include <array>
#include <fstream>
#include <string_view>

namespace tandrel {
namespace {

// Starts at the last byte, so the hex bytes 10 27 00 00 give 0x2710, or 10000. More than four
// bytes would not fit the result.
uint32_t littleEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::optional<int64_t> wavDurationMs(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 12> riff{};
  if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size())) return std::nullopt;
  const std::string_view head(reinterpret_cast<const char*>(riff.data()), riff.size());
  if (head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") return std::nullopt;

  uint32_t bytesPerSecond = 0;
  // A WAVE file has a handful of chunks; the bound stops a crafted file
  // from keeping the reader busy.
  for (int chunk = 0; chunk < 64; ++chunk) {
    std::array<unsigned char, 8> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    const std::string_view id(reinterpret_cast<const char*>(header.data()), 4);
    const uint32_t size = littleEndian(header.data() + 4, 4);
    if (id == "fmt ") {
      std::array<unsigned char, 16> format{};
      if (size < format.size() || !in.read(reinterpret_cast<char*>(format.data()), format.size()))
        return std::nullopt;
      bytesPerSecond = littleEndian(format.data() + 8, 4);
      // Chunks are padded to an even length: with size 17, one byte is left after the 16 read,
      // plus one of padding, so 2 are skipped.
      in.seekg(std::streamoff(size - format.size() + (size & 1)), std::ios::cur);
    } else if (id == "data") {
      if (bytesPerSecond == 0) return std::nullopt;
      // Multiplied in 64 bits to avoid overflow: 48000 bytes at 32000 per second give 1500 ms,
      // with fractions dropped.
      return int64_t(size) * 1000 / bytesPerSecond;
    } else {
      in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }
    if (!in) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tandrel
