#include "support/tiny_whisper_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tandrel::testing {
namespace {

constexpr std::int32_t kVocab = 51865;       // multilingual: 99 languages
constexpr std::int32_t kFileTokens = 50257;  // the loader adds the special tokens after these
constexpr std::int32_t kAudioContext = 1500;
constexpr std::int32_t kState = 64;
constexpr std::int32_t kTextContext = 64;
constexpr std::int32_t kMels = 80;
constexpr std::int32_t kFftBins = 201;
constexpr std::int32_t kF32 = 0;
constexpr std::int32_t kF16 = 1;

// Special tokens of a multilingual vocabulary.
constexpr std::int32_t kEnd = 50257;
constexpr std::int32_t kEnglish = 50259;
constexpr std::int32_t kTimeZero = 50364;  // <|0.00|>; one step is 20 ms
constexpr std::int32_t timeToken(int ms) { return kTimeZero + ms / 20; }

// Words of the script, at ids of their own.
constexpr std::pair<std::int32_t, const char*> kWords[] = {
    {1001, " ka"}, {1002, "lo"},  {1003, ","}, {1004, " mi"},
    {1005, " no"}, {1006, " pa"}, {1007, "."},
};

// What the decoder says next at each text position: position 0 answers the
// language question, 2 follows the prompt (start, language, task).
const std::vector<std::pair<int, std::int32_t>>& script() {
  static const std::vector<std::pair<int, std::int32_t>> next = {
      {0, kEnglish},
      {2, timeToken(0)},
      {3, 1001},
      {4, 1002},
      {5, 1003},
      {6, 1004},
      {7, timeToken(1200)},
      {8, timeToken(1400)},
      {9, 1005},
      {10, 1006},
      {11, 1007},
      {12, timeToken(3400)},
      {13, kEnd},
  };
  return next;
}

std::uint16_t toHalf(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
  const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
  const std::uint32_t mantissa = bits & 0x7fffff;
  if (exponent <= 0) return sign;
  if (exponent >= 31) return sign | 0x7c00;
  auto half = static_cast<std::uint32_t>(sign | (exponent << 10) | (mantissa >> 13));
  if (mantissa & 0x1000) ++half;  // round to nearest; a carry moves into the exponent
  return static_cast<std::uint16_t>(half);
}

// Token texts: syllables, half of them starting a word, a few punctuation
// marks, the script's words, and the lone blank where the real vocabulary
// has it (the decoder looks it up by its text).
std::string tokenText(std::int32_t id) {
  if (id == 220) return " ";
  for (const auto& [wordId, text] : kWords)
    if (wordId == id) return text;
  static constexpr const char* kMarks[] = {",", ".", "?", "!"};
  if (id % 97 == 0) return kMarks[(id / 97) % 4];
  static constexpr char kConsonants[] = "bdfgklmnprstvz";
  static constexpr char kVowels[] = "aeiou";
  std::string text = id % 2 == 0 ? " " : "";
  for (std::int32_t rest = id + 1; rest > 0; rest /= 70) {
    text += kConsonants[rest % 14];
    text += kVowels[(rest / 14) % 5];
  }
  return text;
}

class ModelWriter {
 public:
  ModelWriter(const std::filesystem::path& file, std::uint32_t seed)
      : out_(file, std::ios::binary), random_(seed) {
    if (!out_) throw std::runtime_error("cannot write " + file.string());
  }

  void int32(std::int32_t value) { out_.write(reinterpret_cast<const char*>(&value), 4); }
  void float32(float value) { out_.write(reinterpret_cast<const char*>(&value), 4); }
  void bytes(const std::string& text) { out_.write(text.data(), std::streamsize(text.size())); }

  std::vector<float> random(std::int64_t count, float spread) {
    std::normal_distribution<float> value(0, spread);
    std::vector<float> values(static_cast<std::size_t>(count));
    for (auto& item : values) item = value(random_);
    return values;
  }

  // One tensor, dimensions innermost first.
  void tensor(const std::string& name, const std::vector<std::int32_t>& shape, std::int32_t type,
              const std::vector<float>& values) {
    int32(std::int32_t(shape.size()));
    int32(std::int32_t(name.size()));
    int32(type);
    for (const auto extent : shape) int32(extent);
    bytes(name);
    if (type == kF16) {
      std::vector<std::uint16_t> halves(values.size());
      std::transform(values.begin(), values.end(), halves.begin(), toHalf);
      out_.write(reinterpret_cast<const char*>(halves.data()), std::streamsize(halves.size() * 2));
    } else {
      out_.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
    }
  }
  void randomTensor(const std::string& name, const std::vector<std::int32_t>& shape,
                    std::int32_t type, float spread) {
    std::int64_t count = 1;
    for (const auto extent : shape) count *= extent;
    tensor(name, shape, type, random(count, spread));
  }

  // A matrix from `in` to `out` values and its bias; `spread` scales the
  // matrix (a small one keeps a block's share of the residual small).
  void linear(const std::string& name, std::int32_t in, std::int32_t out, float spread,
              bool bias = true) {
    randomTensor(name + ".weight", {in, out}, kF16, spread);
    if (bias) randomTensor(name + ".bias", {out}, kF32, 0.02f);
  }
  void norm(const std::string& name, float scale = 1) {
    tensor(name + ".weight", {kState}, kF32, std::vector<float>(kState, scale));
    tensor(name + ".bias", {kState}, kF32, std::vector<float>(kState, 0));
  }
  void attention(const std::string& name, float outSpread) {
    const float spread = 1 / std::sqrt(float(kState));
    linear(name + ".query", kState, kState, spread);
    linear(name + ".key", kState, kState, spread, false);
    linear(name + ".value", kState, kState, spread);
    linear(name + ".out", kState, kState, outSpread);
  }
  void block(const std::string& prefix, bool decoder) {
    // The decoder's blocks barely touch its residual, so the token and
    // position embeddings alone decide what it says.
    const float outSpread = decoder ? 1e-3f : 1 / std::sqrt(float(4 * kState));
    norm(prefix + ".mlp_ln");
    linear(prefix + ".mlp.0", kState, 4 * kState, 1 / std::sqrt(float(kState)));
    linear(prefix + ".mlp.2", 4 * kState, kState, outSpread);
    norm(prefix + ".attn_ln");
    attention(prefix + ".attn", outSpread);
    if (decoder) {
      norm(prefix + ".cross_attn_ln");
      attention(prefix + ".cross_attn", outSpread);
    }
  }

  void finish() {
    out_.flush();
    if (!out_) throw std::runtime_error("model file not written");
  }

 private:
  std::ofstream out_;
  std::mt19937 random_;
};

}  // namespace

void writeTinyWhisperModel(const std::filesystem::path& file, std::uint32_t seed) {
  ModelWriter model(file, seed);
  model.int32(0x67676d6c);  // "ggml"
  // Vocabulary, audio context, state, heads, layers; text context, state,
  // heads, layers; mel bands; 16-bit weights.
  for (const std::int32_t value :
       {kVocab, kAudioContext, kState, 1, 1, kTextContext, kState, 1, 1, kMels, kF16})
    model.int32(value);

  // Triangular mel filters over the 201 bins of a 400-sample FFT.
  model.int32(kMels);
  model.int32(kFftBins);
  for (int band = 0; band < kMels; ++band) {
    const float centre = float(band + 1) * float(kFftBins - 1) / float(kMels + 1);
    for (int bin = 0; bin < kFftBins; ++bin)
      model.float32(std::max(0.0f, 1.0f - std::abs(float(bin) - centre) / 2.5f));
  }

  model.int32(kFileTokens);
  for (std::int32_t id = 0; id < kFileTokens; ++id) {
    const auto text = tokenText(id);
    model.int32(std::int32_t(text.size()));
    model.bytes(text);
  }

  model.randomTensor("encoder.positional_embedding", {kState, kAudioContext}, kF32, 0.1f);
  model.randomTensor("encoder.conv1.weight", {3, kMels, kState}, kF16, 0.1f);
  model.randomTensor("encoder.conv1.bias", {1, kState}, kF32, 0.02f);
  model.randomTensor("encoder.conv2.weight", {3, kState, kState}, kF16, 0.1f);
  model.randomTensor("encoder.conv2.bias", {1, kState}, kF32, 0.02f);
  model.norm("encoder.ln_post");
  model.block("encoder.blocks.0", false);

  // Position p points strongly along axis p; the token said after position p
  // has its embedding along axis p. The residual at p is then mostly axis p
  // (the token there adds a twentieth along p - 1), and the tied output
  // layer scores the scripted token far above every other.
  std::vector<float> positions(std::size_t(kState * kTextContext), 0.0f);
  for (int p = 0; p < kTextContext && p < kState; ++p)
    positions[std::size_t(p) * kState + std::size_t(p)] = 20;
  model.tensor("decoder.positional_embedding", {kState, kTextContext}, kF32, positions);
  auto tokens = model.random(std::int64_t(kState) * kVocab, 0.01f);
  for (const auto& [position, token] : script()) {
    const auto row = tokens.begin() + std::int64_t(token) * kState;
    std::fill(row, row + kState, 0.0f);
    row[position] = 1;
  }
  model.tensor("decoder.token_embedding.weight", {kState, kVocab}, kF16, tokens);
  model.norm("decoder.ln", 4);
  model.block("decoder.blocks.0", true);
  model.finish();
}

}  // namespace tandrel::testing
