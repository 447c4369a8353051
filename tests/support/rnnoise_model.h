#pragma once

#include <filesystem>

namespace tandrel::testing {

// Writes an RNNoise model in the text form FFmpeg's arnndn reads: the header
// line, then the six layers of the network (dense 42→24, GRU 24→24, GRU
// 90→48, GRU 114→96, dense 96→22, dense 24→1), each a line "inputs neurons
// 0", its weight lines and its bias line. Every weight is `weight`, so two
// models told apart by it are both valid.
void writeRnnoiseModel(const std::filesystem::path& file, int weight = 0);

}  // namespace tandrel::testing
