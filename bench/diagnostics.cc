// The problem report from a log folder whose newest log is 50 MB of ordinary
// log lines, beside an older log and a 20 KB "last_error.txt": only the tail
// of the newest log may be read. Counter: bytes of the report.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "account/diagnostics_report.h"
#include "bench_files.h"

namespace {

using namespace tandrel;

void writeLog(const std::filesystem::path& file, std::size_t bytes) {
  if (std::filesystem::exists(file) && std::filesystem::file_size(file) >= bytes) return;
  const auto part = file.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (long line = 0; written < bytes; ++line) {
      const std::string text = "2026-12-17 10:00:00.000 INFO [JobQueue] job " +
                               std::to_string(line) +
                               " run: ffmpeg -i /home/user/Videos/source.mp4 progress 42%\n";
      out << text;
      written += text.size();
    }
  }
  std::filesystem::rename(part, file);
}

std::filesystem::path logFolder() {
  const auto folder = benchFolder("diagnostics");
  writeLog(folder / "tandrel-2026-12-16.log", 1 << 20);
  writeLog(folder / "tandrel-2026-12-17.log", 50u << 20);
  const auto error = folder / "last_error.txt";
  if (!std::filesystem::exists(error)) {
    std::ofstream out(error, std::ios::binary);
    for (int i = 0; out.tellp() < 20 * 1024; ++i) {
      out << "#" << i << " tandrel::RenderService::run(ReelRenderRequest const&) at render.cc:" << i
          << "\n";
    }
  }
  return folder;
}

void BM_ReportFrom50MbLog(benchmark::State& state) {
  const auto folder = logFolder();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string report = buildDiagnosticsReport(folder, "GTK 3.24.38");
    bytes = report.size();
    benchmark::DoNotOptimize(report.data());
  }
  state.counters["report_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_ReportFrom50MbLog)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
