/*
 * Generates the sound files the audio tests analyse, by building ffmpeg arguments and running them
 * through the test helpers. Click tracks, bursts and tones are lavfi sources that pass through
 * encode, while a delayed copy reads an existing file through a filter graph. Both routes take
 * their codec from codecArgs. The noise seeds are fixed, so the same parameters ask for the same
 * noise on each run. File names depend on the parameters alone, so two calls that agree on them in
 * one folder name the same file.
 */
#include "audio_fixtures.h"

#include <fmt/format.h>

#include "support/media_fixtures.h"

namespace tandrel::testing {
namespace {

// An extension not listed gives no arguments, which leaves the codec to ffmpeg's default for the
// output name.
std::vector<std::string> codecArgs(const std::string& extension) {
  if (extension == "wav") return {"-c:a", "pcm_f32le"};
  if (extension == "m4a") return {"-c:a", "aac", "-b:a", "160k"};
  if (extension == "mp3") return {"-c:a", "libmp3lame", "-b:a", "160k"};
  return {};
}

void encode(const std::string& source, const std::string& filters, const std::string& extension,
            const std::filesystem::path& file) {
  std::vector<std::string> args{"-f", "lavfi", "-i", source};
  if (!filters.empty()) args.insert(args.end(), {"-af", filters});
  for (const auto& a : codecArgs(extension)) args.push_back(a);
  args.push_back(file.string());
  runTestFfmpeg(args);
}

}  // namespace

std::filesystem::path makeClickTrack(const std::filesystem::path& folder, double bpm,
                                     double seconds, int rate, const std::string& extension) {
  const auto file = folder / fmt::format("click{}.{}", bpm, extension);
  // In seconds: 120 bpm gives 0.5, so mod(t,0.5) falls back to 0 on each beat and restarts the
  // click there.
  const double period = 60 / bpm;
  const std::string phase = fmt::format("mod(t,{})", period);
  // The decay constant is 8 ms, so the cut at 30 ms comes when the click is down to about 2 % of
  // its start.
  const std::string click = fmt::format("0.8*sin(2*PI*1000*t)*exp(-{0}/0.008)*lt({0},0.03)", phase);
  encode(fmt::format("aevalsrc='{}+0.03*sin(2*PI*220*t)':s={}:d={}", click, rate, seconds), "",
         extension, file);
  return file;
}

std::filesystem::path makeBursts(const std::filesystem::path& folder, const std::string& name,
                                 double seconds, int rate) {
  const auto file = folder / (name + ".wav");
  encode(fmt::format("anoisesrc=c=pink:r={}:a=0.5:d={}:seed=7", rate, seconds),
         "asetnsamples=n=80,volume='gt(sin(2*PI*1.3*t)+sin(2*PI*0.7*t+1)+0.6*sin(2*PI*3.1*t),0.4)'"
         ":eval=frame",
         "wav", file);
  return file;
}

std::filesystem::path makeDelayedCopy(const std::filesystem::path& source,
                                      const std::filesystem::path& target, const std::string& delay,
                                      int rate, double noise, double gainDb) {
  std::string graph =
      fmt::format("[0:a]aresample={},adelay=delays={}:all=1,volume={}dB", rate, delay, gainDb);
  // Resampling comes before the delay, so a delay such as "81S" counts samples at the target rate.
  // The noise source has no end of its own: duration=first stops the mix with the delayed copy,
  // and normalize=0 keeps amix from scaling both inputs down.
  if (noise > 0) {
    graph += fmt::format(
        "[d];anoisesrc=c=white:r={}:a={}:seed=3[n];[d][n]amix=inputs=2:duration=first:normalize=0",
        rate, noise);
  }
  std::vector<std::string> args{"-i",   source.string(), "-filter_complex", graph + "[out]",
                                "-map", "[out]"};
  // Drops the dot. The target needs an extension, as substr(1) throws on an empty string.
  const std::string extension = target.extension().string().substr(1);
  for (const auto& a : codecArgs(extension)) args.push_back(a);
  args.push_back(target.string());
  runTestFfmpeg(args);
  return target;
}

std::filesystem::path makeTone(const std::filesystem::path& folder, double seconds, int rate,
                               const std::string& extension) {
  const auto file = folder / ("tone." + extension);
  encode(fmt::format("sine=frequency=440:sample_rate={}:duration={}", rate, seconds), "", extension,
         file);
  return file;
}

std::filesystem::path makeGappedTone(const std::filesystem::path& folder) {
  const auto file = folder / "gaps.wav";
  const std::string gaps =
      "volume=enable='between(t,1,1.8)+between(t,3.3,4.5)+between(t,6,6.4)':volume=0";
  makeMedia({"-f", "lavfi", "-i", "sine=f=440:r=48000:d=8", "-af", gaps, "-c:a", "pcm_s16le"},
            file);
  return file;
}

std::vector<double> clickTimesMs(double bpm, double seconds) {
  std::vector<double> times;
  // The length itself is excluded: 120 bpm over 60 s gives 120 clicks, the last at 59500 ms.
  for (int k = 0; k * 60.0 / bpm < seconds; ++k) times.push_back(k * 60000.0 / bpm);
  return times;
}

}  // namespace tandrel::testing
