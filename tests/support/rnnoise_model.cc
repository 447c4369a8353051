/*
 * Streams a constant-weight network to a text file, layer by layer from a fixed table, with every
 * bias zero.
 */
#include "support/rnnoise_model.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace tandrel::testing {
namespace {

void numbers(std::ofstream& out, int count, int value) {
  for (int i = 0; i < count; ++i) out << (i == 0 ? "" : " ") << value;
  out << '\n';
}

}  // namespace

void writeRnnoiseModel(const std::filesystem::path& file, int weight) {
  struct Layer {
    bool gru;
    int inputs;
    int neurons;
  };
  static constexpr Layer kLayers[] = {{false, 42, 24}, {true, 24, 24},  {true, 90, 48},
                                      {true, 114, 96}, {false, 96, 22}, {false, 24, 1}};
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out << "rnnoise-nu model file version 1\n";
  for (const Layer& layer : kLayers) {
    out << layer.inputs << ' ' << layer.neurons << " 0\n";
    // A GRU holds three sets of weights (update gate, reset gate, candidate state), so {true, 24,
    // 24} gives 24 * 24 * 3 = 1728 input weights, as many recurrent ones and 72 biases.
    const int gates = layer.gru ? 3 : 1;
    numbers(out, layer.inputs * layer.neurons * gates, weight);
    if (layer.gru) numbers(out, layer.neurons * layer.neurons * gates, weight);
    numbers(out, layer.neurons * gates, 0);
  }
}

}  // namespace tandrel::testing
