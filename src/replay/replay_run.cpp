#include "replay/replay_run.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "base/window_layout.h"
#include "instruments/option_buttons.h"
#include "platform/headless/headless_platform.h"
#include "replay/dump_files.h"
#include "replay/dumps.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace dunmarrow::replay {
namespace {

static_assert(kMaxThreads == static_cast<std::uint64_t>(TerrainStage::kMaxThreads));

// The script's events that apply to the current pass, found by a sweep over the events
// sorted by their first pass, so that long runs with long scripts stay cheap.
class ScriptCursor {
 public:
  explicit ScriptCursor(const std::vector<ScriptEvent>& events) : events_(events) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.from < b.from; });
  }
  // The events active in `pass`, in the script's line order. Passes must not go back.
  const std::vector<const ScriptEvent*>& At(std::uint64_t pass) {
    bool changed = false;
    while (next_ < events_.size() && events_[next_].from <= pass) {
      active_.push_back(&events_[next_++]);
      changed = true;
    }
    const auto ended =
        std::remove_if(active_.begin(), active_.end(), [&](const ScriptEvent* e) { return e->to < pass; });
    changed = changed || ended != active_.end();
    active_.erase(ended, active_.end());
    if (changed) {
      std::sort(active_.begin(), active_.end(),
                [](const ScriptEvent* a, const ScriptEvent* b) { return a->line < b->line; });
    }
    return active_;
  }

 private:
  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  std::vector<const ScriptEvent*> active_;
};

// Writes one dump whole, or says why it could not.
bool WriteDump(const std::filesystem::path& folder, const std::string& name, std::span<const std::uint8_t> bytes,
               std::ostream& err) {
  std::string error;
  if (WriteDumpFile(folder, name, bytes, error)) return true;
  err << "dunmarrow-replay: " << error << "\n";
  return false;
}

// A left click in the middle of option button i, as the mouse delivers it.
void QueueClick(HeadlessPlatform& platform, int button) {
  const AreaRect& r = lblButton[static_cast<std::size_t>(button)];
  const Long x = r.left + r.width / 2;
  const Long y = r.top + r.height / 2;
  platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseDown, kLeftButton, kLeftButton, x, y});
  platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseUp, kLeftButton, 0, x, y});
}

}  // namespace

int RunReplay(const Options& options, const std::vector<ScriptEvent>& events, const std::string& appFolder,
              std::ostream& out, std::ostream& err, const PassObserver& observer) {
  HeadlessPlatform platform(options.pictures.value_or(appFolder));
  Viewer viewer(platform);
  viewer.terrain.SetThreads(options.threads);
  if (const auto fault = Form_Load(viewer)) {
    err << "dunmarrow-replay: cannot start: " << fault->Line() << "\n";
    return 1;
  }
  // The output folder is made only once the options and the pictures are good, and
  // checked before the first pass.
  const std::filesystem::path outDir(options.out);
  if (!options.dump.none) {
    std::string error;
    if (!PrepareOutputFolder(outDir, error)) {
      err << "dunmarrow-replay: " << error << "\n";
      return 1;
    }
  }
  const int digits = DumpDigits(options.passes);
  platform.ShowWindowCentred();

  ScriptCursor script(events);
  std::uint64_t pass = 0;
  std::uint32_t passTime = 0;
  std::uint64_t passFirstReading = 0;
  // The simulated clock: the top of each pass reads the pass's own time; every reading
  // after it, in the pass's wait, reads 21 ms later, so the wait processes the messages
  // exactly once and ends.
  platform.SetClockSource(
      [&](std::uint64_t reading) { return reading == passFirstReading ? passTime : passTime + kPassMs + 1; });
  const std::vector<const ScriptEvent*>* now = nullptr;
  bool last = false;
  bool close = false;
  // After the frame of each pass: its dumps, the check, then the script's input for the
  // key test and the message processing that follow.
  const AfterFrame afterFrame = [&](Viewer& v) {
    if (!options.dump.none && (options.dump.lastOnly ? last : options.dump.Wants(pass))) {
      const std::vector<std::uint8_t> bmp = BackBufferBmp(v.form);
      const std::string json = StateJson(pass, v.form, v.bytColumnTop, platform.Lamps());
      if (!WriteDump(outDir, DumpName("frame", pass, "bmp", digits), bmp, err) ||
          !WriteDump(outDir, DumpName("state", pass, "json", digits),
                     std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), err)) {
        return false;
      }
      if (options.window) {
        const std::vector<std::uint8_t> png = WindowPng(platform.Window());
        if (png.empty()) {
          err << "dunmarrow-replay: cannot encode the window image of pass " << pass << "\n";
          return false;
        }
        if (!WriteDump(outDir, DumpName("window", pass, "png", digits), png, err)) return false;
      }
    }
    if (observer && !observer(pass, v)) return false;

    platform.ReleaseAllKeys();
    for (const ScriptEvent* e : *now) {
      if (e->action == ScriptEvent::Action::Hold) {
        for (Key k : e->keys) platform.SetKeyHeld(k, true);
      }
    }
    for (const ScriptEvent* e : *now) {
      if (e->action == ScriptEvent::Action::Click) QueueClick(platform, e->button);
    }
    if (close) platform.PushEvent(WindowEvent{WindowEvent::Kind::CloseRequest, 0, 0, 0, 0});
    return true;
  };

  for (pass = 1; pass <= options.passes; ++pass) {
    now = &script.At(pass);
    bool esc = false;
    close = false;
    for (const ScriptEvent* e : *now) {
      if (e->action == ScriptEvent::Action::Close) close = true;
      if (e->action == ScriptEvent::Action::Hold &&
          std::find(e->keys.begin(), e->keys.end(), Key::Escape) != e->keys.end()) {
        esc = true;
      }
    }
    last = pass == options.passes || esc || close;
    passTime = static_cast<std::uint32_t>(options.clockStart + (pass - 1) * options.passMs);
    passFirstReading = platform.ClockReadings();

    switch (RunPass(viewer, afterFrame)) {
      case ViewerEnd::Running:
        break;
      case ViewerEnd::Escape:
        out << "ended by esc at pass " << pass << "\n";
        return 0;
      case ViewerEnd::Close:
        out << "ended by close at pass " << pass << "\n";
        return 0;
      case ViewerEnd::Stopped:
      case ViewerEnd::Fault:  // a dropped world; the replay takes no drops
        return 1;
    }
  }
  out << "passes " << options.passes << " completed\n";
  return 0;
}

}  // namespace dunmarrow::replay
