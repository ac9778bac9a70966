#include "replay/replay_run.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/message_text.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/stop_signals.h"
#include "replay/dump_files.h"
#include "replay/dump_writer.h"
#include "replay/dumps.h"
#include "replay/pass_input.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace dunmarrow::replay {
namespace {

static_assert(kMaxThreads == static_cast<std::uint64_t>(TerrainStage::kMaxThreads));

// Keeps the heap's pages once they are there. A dumped pass takes a few megabytes (the
// window image's encoder, its buffers) and gives them back; by default the C library
// hands such blocks back to the system at once, or trims the heap after them, so that
// every dump faults its memory in again. Asked after the start-up, whose large pictures
// keep their own mappings.
void KeepHeapPages() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

// "1 pass completed", "3 passes completed".
std::string PassesCompleted(std::uint64_t passes) {
  return std::to_string(passes) + (passes == 1 ? " pass" : " passes") + " completed";
}

}  // namespace

int RunReplay(const Options& options, const std::vector<ScriptEvent>& events, const std::string& appFolder,
              std::ostream& out, std::ostream& err, const PassObserver& observer, const std::function<void()>& onPiece) {
  HeadlessPlatform platform(options.pictures.value_or(appFolder));
  Viewer viewer(platform);
  viewer.terrain.SetThreads(options.threads);
  if (const auto fault = Form_Load(viewer)) {
    err << "dunmarrow-replay: cannot start: " << fault->Line() << "\n";
    return 1;
  }
  // From here on a signal ends the run between two passes or two pieces of a dump.
  const StopSignals signals;
  KeepHeapPages();
  // The output folder is made only once the options and the pictures are good, and
  // checked before the first pass.
  const std::filesystem::path outDir(options.out);
  if (!options.dump.none) {
    std::string error;
    if (!PrepareOutputFolder(outDir, error)) {
      err << "dunmarrow-replay: " << Printable(error) << "\n";
      return 1;
    }
  }
  const int digits = DumpDigits(options.passes);
  platform.ShowWindowCentred();
  DumpWriter writer(outDir, digits, options.threads >= 2, [&onPiece] {
    if (onPiece) onPiece();
    return StopSignals::Received() != 0;
  });

  ScriptCursor script(events);
  std::uint64_t pass = 0;
  std::uint64_t completed = 0;  // passes drawn whose dumps are handed over
  std::uint32_t passTime = 0;
  std::uint64_t passFirstReading = 0;
  // The simulated clock: the top of each pass reads the pass's own time; every reading
  // after it, in the pass's wait, reads 21 ms later, so the wait processes the messages
  // exactly once and ends.
  platform.SetClockSource(
      [&](std::uint64_t reading) { return reading == passFirstReading ? passTime : passTime + kPassMs + 1; });
  PassInput input;
  bool last = false;
  // After the frame of each pass: its dumps, the check, then the script's input for the
  // key test and the message processing that follow.
  const AfterFrame afterFrame = [&](Viewer& v) {
    if (!options.dump.none && (options.dump.lastOnly ? last : options.dump.Wants(pass))) {
      PassDumps& dumps = writer.Next();
      dumps.pass = pass;
      BackBufferBmp(v.form, dumps.frame);
      dumps.state = StateJson(pass, v.form, v.bytColumnTop, platform.Lamps());
      dumps.window = nullptr;
      if (options.window) writer.SetWindow(dumps, platform.Window());
      if (!writer.Hand()) return false;
    }
    completed = pass;
    if (observer && !observer(pass, v)) return false;

    platform.ReleaseAllKeys();
    for (Key k : input.keys) platform.SetKeyHeld(k, true);
    for (const WindowEvent& e : input.events) platform.PushEvent(e);
    return true;
  };

  // How the run ends once every dump handed over is on disk (or abandoned): the line of
  // its end when all is well, or the writer's fault, or the signal and the passes done.
  const auto end = [&](const std::optional<std::string>& line) {
    const DumpWriter::Outcome dumped = writer.Finish();
    if (dumped.failed) {
      err << "dunmarrow-replay: " << Printable(dumped.error) << "\n";
      return 1;
    }
    if (const int signal = StopSignals::Received()) {
      if (dumped.firstUnwritten != 0) completed = std::min(completed, dumped.firstUnwritten - 1);
      out << "ended by " << StopSignals::Name(signal) << ": " << PassesCompleted(completed) << "\n";
      return 1;
    }
    if (!line) return 1;  // the observer stopped the run
    out << *line << "\n";
    return 0;
  };

  for (pass = 1; pass <= options.passes; ++pass) {
    if (StopSignals::Received()) return end(std::nullopt);
    input = InputOf(script.At(pass));
    last = pass == options.passes || input.Ends();
    passTime = static_cast<std::uint32_t>(options.clockStart + (pass - 1) * options.passMs);
    passFirstReading = platform.ClockReadings();

    switch (RunPass(viewer, afterFrame)) {
      case ViewerEnd::Running:
        break;
      case ViewerEnd::Escape:
        return end("ended by esc at pass " + std::to_string(pass));
      case ViewerEnd::Close:
        return end("ended by close at pass " + std::to_string(pass));
      case ViewerEnd::Stopped:
        return end(std::nullopt);
    }
  }
  return end("passes " + std::to_string(options.passes) + " completed");
}

}  // namespace dunmarrow::replay
