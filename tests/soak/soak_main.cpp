// dunmarrow-soak: a long replay of the viewer with seeded random input, checking its state
// as it runs.
//
//   dunmarrow-soak [--passes N] [--seed S] [--pictures DIR] [--check-every K]
//                  [--end esc|close] [--write-script FILE]
//
// The input comes in bursts: arrow keys held alone or together for 1 to 120 passes, runs of
// option-button clicks, and quiet stretches; the last pass ends the viewer by Esc or by a
// close request. It drives the replay tool's own run (replay/replay_run.h), so every pass
// is the viewer's start-up, frame pass, key test and message processing on the headless
// backend; its clock starts ten minutes before the 32-bit wrap and moves on by 21 ms a
// pass. --write-script writes the same input as a script for dunmarrow-replay (run it
// with --clock-start 4294367295 to see the very same passes).
//
// Checked after every pass's frame, against a model of the input kept here:
//   - the frame counter is the pass number;
//   - the heading is 172800 plus 9 for each pass with Right held, minus 9 for Left;
//   - the speed is the step of the 19 speed values that Up and Down lead to;
//   - the option flags are what the clicks made of them, and the window's lamps show them;
//   - the camera is finite, within the bound it is kept inside, and moved by one step of
//     the current speed toward the middle column;
// and every K passes (--check-every, default 100): the cast columns' row counts lie
// within 140 to 180 (the others 0 in half-column mode), and every water cell holds a wave
// height (its place in the wave while the water runs).
// Exit status: 0 when every check held, 1 at the first failure (with the pass and what
// was wrong), 2 for a bad command line.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/water.h"
#include "instruments/option_buttons.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/host_paths.h"
#include "replay/replay_run.h"

namespace {

using namespace dunmarrow;
using replay::ScriptEvent;

// The 19 speeds, lowest first; the viewer starts at index 8 (1).
const std::array<Single, 19> kSpeeds = {0.199999928f, 0.299999923f, 0.399999917f, 0.499999911f, 0.599999905f,
                                        0.699999928f, 0.799999952f, 0.899999976f, 1.0f,         1.10000002f,
                                        1.20000005f,  1.30000007f,  1.4000001f,   1.50000012f,  1.60000014f,
                                        1.70000017f,  1.80000019f,  1.90000021f,  2.00000024f};
constexpr int kStartSpeed = 8;
constexpr double kCameraLimit = 8192 + 2.00000024;  // the bound plus one step at top speed

struct Settings {
  std::uint64_t passes = 1000000;
  std::uint64_t seed = 1;
  std::optional<std::string> pictures;
  std::uint64_t checkEvery = 100;
  bool endByClose = false;
  std::optional<std::string> scriptOut;
};

std::optional<std::uint64_t> Number(const std::string& s, std::uint64_t lo, std::uint64_t hi) {
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::uint64_t v = std::stoull(s);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<Settings> ParseArgs(int argc, char** argv, std::string& error) {
  Settings s;
  auto fail = [&](const std::string& why) {
    error = why;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return fail(arg + " needs a value");
    const std::string v = argv[++i];
    if (arg == "--passes") {
      const auto n = Number(v, 1, replay::kMaxPasses);
      if (!n) return fail("--passes takes 1 to 1000000000");
      s.passes = *n;
    } else if (arg == "--seed") {
      const auto n = Number(v, 0, UINT64_MAX / 2);
      if (!n) return fail("--seed takes a whole number");
      s.seed = *n;
    } else if (arg == "--check-every") {
      const auto n = Number(v, 1, replay::kMaxPasses);
      if (!n) return fail("--check-every takes 1 to 1000000000");
      s.checkEvery = *n;
    } else if (arg == "--pictures") {
      s.pictures = v;
    } else if (arg == "--end") {
      if (v != "esc" && v != "close") return fail("--end takes esc or close");
      s.endByClose = v == "close";
    } else if (arg == "--write-script") {
      s.scriptOut = v;
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  return s;
}

// The seeded input: bursts of held keys, runs of clicks, quiet stretches, and the end.
std::vector<ScriptEvent> MakeInput(const Settings& s) {
  std::mt19937_64 rng(s.seed);
  auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
  const std::array<Key, 4> arrows = {Key::Left, Key::Right, Key::Up, Key::Down};
  std::vector<ScriptEvent> events;
  int line = 0;
  const std::uint64_t last = s.passes;
  for (std::uint64_t pass = 1; pass < last;) {
    const std::uint64_t kind = below(10);
    if (kind < 6) {  // keys held for a while, one to four at once
      ScriptEvent e;
      e.action = ScriptEvent::Action::Hold;
      for (Key k : arrows) {
        if (below(3) == 0) e.keys.push_back(k);
      }
      if (e.keys.empty()) e.keys.push_back(arrows[below(4)]);
      e.from = pass;
      e.to = std::min(last - 1, pass + below(120));
      e.line = ++line;
      events.push_back(e);
      // Bursts may overlap: the next one starts inside this one half of the time.
      pass = below(2) == 0 ? e.from + 1 + below(e.to - e.from + 1) : e.to + 1;
    } else if (kind < 9) {  // a run of clicks, one a pass, or several in one pass
      const std::uint64_t clicks = 1 + below(6);
      const bool samePass = below(3) == 0;
      for (std::uint64_t c = 0; c < clicks && pass < last; ++c) {
        ScriptEvent e;
        e.action = ScriptEvent::Action::Click;
        e.button = static_cast<int>(below(kButtonCount));
        e.from = e.to = pass;
        e.line = ++line;
        events.push_back(e);
        if (!samePass) ++pass;
      }
      if (samePass) ++pass;
    } else {
      pass += 1 + below(400);  // nothing held
    }
  }
  ScriptEvent end;
  end.from = end.to = last;
  end.line = ++line;
  if (s.endByClose) {
    end.action = ScriptEvent::Action::Close;
  } else {
    end.action = ScriptEvent::Action::Hold;
    end.keys = {Key::Escape};
  }
  events.push_back(end);
  return events;
}

std::string ScriptText(const std::vector<ScriptEvent>& events) {
  std::ostringstream out;
  out << "# dunmarrow-soak input\n";
  for (const ScriptEvent& e : events) {
    out << e.from;
    if (e.to != e.from) out << "-" << e.to;
    switch (e.action) {
      case ScriptEvent::Action::Hold:
        out << " hold";
        for (Key k : e.keys) {
          out << (k == Key::Escape  ? " esc"
                  : k == Key::Left  ? " left"
                  : k == Key::Right ? " right"
                  : k == Key::Up    ? " up"
                                    : " down");
        }
        break;
      case ScriptEvent::Action::Click:
        out << " click " << e.button;
        break;
      case ScriptEvent::Action::Close:
        out << " close";
        break;
    }
    out << "\n";
  }
  return out.str();
}

// What the input should have made of the viewer, pass by pass.
class Model {
 public:
  explicit Model(const std::vector<ScriptEvent>& events) {
    for (const ScriptEvent& e : events) {
      if (e.action == ScriptEvent::Action::Hold) {
        holds_.push_back(&e);
      } else if (e.action == ScriptEvent::Action::Click) {
        clicks_.push_back(&e);
      }
    }
  }

  // The effects of pass `pass`'s key test and message processing, in the viewer's order:
  // Left, Right, Up, Down, then the clicks in line order.
  void After(std::uint64_t pass) {
    bool left = false, right = false, up = false, down = false;
    while (nextHold_ < holds_.size() && holds_[nextHold_]->from <= pass) active_.push_back(holds_[nextHold_++]);
    std::erase_if(active_, [&](const ScriptEvent* e) { return e->to < pass; });
    for (const ScriptEvent* e : active_) {
      for (Key k : e->keys) {
        left |= k == Key::Left;
        right |= k == Key::Right;
        up |= k == Key::Up;
        down |= k == Key::Down;
      }
    }
    if (left) heading -= 9;
    if (right) heading += 9;
    if (up && speed < 18) ++speed;
    if (down && speed > 0) --speed;
    while (nextClick_ < clicks_.size() && clicks_[nextClick_]->from == pass) {
      switch (clicks_[nextClick_++]->button) {
        case 0:
          night = false, spotlight = false;
          break;
        case 1:
          night = true, spotlight = false;
          break;
        case 2:
          night = true, spotlight = !spotlight;
          break;
        case 3:
          halfColumns = !halfColumns;
          break;
        default:
          waves = !waves;
          break;
      }
    }
  }

  std::int64_t heading = 172800;
  int speed = kStartSpeed;
  bool night = false, spotlight = false, waves = true, halfColumns = true;

 private:
  std::vector<const ScriptEvent*> holds_, clicks_, active_;
  std::size_t nextHold_ = 0, nextClick_ = 0;
};

// The checks of one pass; the first failure in words, or nothing.
class Checker {
 public:
  Checker(const std::vector<ScriptEvent>& events, std::uint64_t checkEvery) : model_(events), every_(checkEvery) {}

  std::optional<std::string> Check(std::uint64_t pass, const Viewer& v) {
    if (pass > 1) model_.After(pass - 1);
    const frmTerrain& f = v.form;
    std::ostringstream why;
    if (static_cast<std::uint64_t>(f.lngFrame) != pass) why << "lngFrame " << f.lngFrame << "; ";
    if (f.lngHeading != model_.heading)
      why << "lngHeading " << f.lngHeading << ", the keys made " << model_.heading << "; ";
    if (f.sngSpeed != kSpeeds[static_cast<std::size_t>(model_.speed)]) {
      char text[64];
      std::snprintf(text, sizeof text, "sngSpeed %.9g, the keys made %.9g; ", static_cast<double>(f.sngSpeed),
                    static_cast<double>(kSpeeds[static_cast<std::size_t>(model_.speed)]));
      why << text;
    }
    if (f.blnNight != model_.night || f.blnSpotlight != model_.spotlight || f.blnWaves != model_.waves ||
        f.blnHalfColumns != model_.halfColumns) {
      why << "the option flags are not what the clicks made; ";
    }
    const auto& platform = static_cast<const HeadlessPlatform&>(v.platform);
    const PerButton<Rgb> lamps = LampColours(f);
    if (platform.Lamps() != std::vector<Rgb>(lamps.begin(), lamps.end())) why << "the lamps do not show the flags; ";
    CheckCamera(f, why);
    if (pass % every_ == 0) CheckFrame(v, why);
    ++checks_;
    const std::string text = why.str();
    if (text.empty()) return std::nullopt;
    return text.substr(0, text.size() - 2);
  }

  std::uint64_t Checks() const { return checks_; }

 private:
  void CheckCamera(const frmTerrain& f, std::ostringstream& why) {
    const double x = f.sngCamX, y = f.sngCamY;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kCameraLimit || std::fabs(y) > kCameraLimit) {
      why << "camera at " << x << ", " << y << "; ";
      return;
    }
    if (havePrevious_) {
      // The step, with any move back by whole map sides taken out.
      const double side = f.lngMapSize;
      const double dx = x - prevX_ - side * std::round((x - prevX_) / side);
      const double dy = y - prevY_ - side * std::round((y - prevY_) / side);
      const double speed = f.sngSpeed;
      const double theta = (240.0 + static_cast<double>(f.lngHeading)) / 360;
      const double along = dx * std::cos(theta) + dy * std::sin(theta);
      const double across = -dx * std::sin(theta) + dy * std::cos(theta);
      if (std::fabs(along - speed) > 2e-3 || std::fabs(across) > 2e-3) {
        why << "the camera moved by " << dx << ", " << dy << ", not one step of " << speed << " along the heading; ";
      }
    }
    prevX_ = x;
    prevY_ = y;
    havePrevious_ = true;
  }

  static void CheckFrame(const Viewer& v, std::ostringstream& why) {
    const frmTerrain& f = v.form;
    const std::size_t step = f.blnHalfColumns ? 2 : 1;
    for (std::size_t c = 0; c < v.bytColumnTop.size(); ++c) {
      const Byte top = v.bytColumnTop[c];
      const bool cast = c % step == 0;
      if (cast ? (top < 140 || top > 180) : top != 0) {
        why << "column " << c << " has " << int{top} << " rows; ";
        return;
      }
    }
    for (const WaterCell& cell : f.udtWater) {
      const Byte h = SeenHeight(f, static_cast<std::size_t>(cell.lngIndex));
      const std::size_t slot = static_cast<std::size_t>((static_cast<std::int64_t>(cell.bytPhase) + f.lngFrame) % 360);
      if (f.blnWaves ? h != f.bytWave[slot] : h > 20) {
        why << "water cell " << cell.lngIndex << " has height " << int{h} << "; ";
        return;
      }
    }
  }

  Model model_;
  std::uint64_t every_;
  std::uint64_t checks_ = 0;
  bool havePrevious_ = false;
  double prevX_ = 0, prevY_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<Settings> settings = ParseArgs(argc, argv, error);
  if (!settings) {
    std::cerr << "dunmarrow-soak: " << error << "\n"
              << "usage: dunmarrow-soak [--passes N] [--seed S] [--pictures DIR] [--check-every K]\n"
                 "                      [--end esc|close] [--write-script FILE]\n";
    return 2;
  }
  const Settings& s = *settings;
  const std::vector<ScriptEvent> events = MakeInput(s);
  if (s.scriptOut) {
    std::ofstream file(*s.scriptOut, std::ios::binary);
    file << ScriptText(events);
    if (!file) {
      std::cerr << "dunmarrow-soak: cannot write " << *s.scriptOut << "\n";
      return 2;
    }
  }

  const FolderLookup program = ExecutableFolder();
  if (!s.pictures && !program.fault.empty()) {
    std::cerr << "dunmarrow-soak: cannot find the folder of the pictures: " << program.fault << "\n";
    return 1;
  }
  replay::Options options;
  options.passes = s.passes;
  options.pictures = s.pictures;
  options.dump.none = true;
  // The clock starts ten minutes before it wraps from 2^32 - 1 to 0, so the soak crosses
  // the wrap early on.
  options.clockStart = 4294967295u - 600000;
  Checker checker(events, s.checkEvery);
  std::string failure;
  const auto started = std::chrono::steady_clock::now();
  std::ostringstream out;
  const int status =
      replay::RunReplay(options, events, program.folder, out, std::cerr, [&](std::uint64_t pass, const Viewer& v) {
        if (auto why = checker.Check(pass, v)) {
          failure = "pass " + std::to_string(pass) + ": " + *why;
          return false;
        }
        return true;
      });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string ending = s.endByClose ? "ended by close at pass " : "ended by esc at pass ";
  if (failure.empty() && status == 0 && out.str() != ending + std::to_string(s.passes) + "\n") {
    failure = "the run did not end as the input says: " + out.str();
  }
  if (!failure.empty() || status != 0) {
    std::cerr << "dunmarrow-soak: seed " << s.seed << ", " << (failure.empty() ? "the replay failed" : failure) << "\n";
    return 1;
  }
  std::printf("dunmarrow-soak: seed %llu, %llu passes, %zu input events, %llu checks, %s, %.1f s\n",
              static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.passes), events.size(),
              static_cast<unsigned long long>(checker.Checks()), s.endByClose ? "ended by close" : "ended by esc",
              seconds);
  return 0;
}
