// The replay tool's command line and input script.
//
//   dunmarrow-replay --passes N [--pictures DIR] [--script FILE] [--out DIR]
//                    [--dump LIST] [--window] [--clock-start MS] [--pass-ms MS]
//                    [--threads N]
//   dunmarrow-replay --passes N [--script FILE] [--clock-start MS] [--pass-ms MS] --script-json
//   dunmarrow-replay --help | --version
//
// Parsed as every program's command line is (support/command_line.h); the values are
// checked here, each with its own message.
//
// Script: a regular file of at most 16 MiB (replay/script_file.h), one event per line of at
// most 4096 bytes, "FROM[-TO] ACTION [ARGS...]"; blank lines and lines whose first
// non-blank character is '#' are ignored.
//   hold KEY...   keys held during the key test of those passes (esc left right up down)
//   click I       option button I (an index into kOptionButtons, base/window_layout.h)
//                 clicked during their message processing
//   close         a close request during that pass's message processing
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dunmarrow::replay {

inline constexpr std::uint64_t kMaxPasses = 1000000000;
inline constexpr std::uint64_t kMaxThreads = 64;  // the terrain stage's limit (render/terrain_stage.h)

struct ScriptEvent {
  enum class Action : std::uint8_t { Hold, Click, Close };
  std::uint64_t from = 0;  // first pass, 1-based
  std::uint64_t to = 0;    // last pass, inclusive
  Action action = Action::Hold;
  std::vector<Key> keys;  // Hold
  int button = 0;         // Click
  int line = 0;           // line number in the script, for ordering and messages
};

struct DumpItem {
  enum class Kind : std::uint8_t { Pass, Range, Every };
  Kind kind = Kind::Pass;
  std::uint64_t a = 0;  // pass, range start, or the period
  std::uint64_t b = 0;  // range end
};

struct DumpList {
  bool none = false;
  bool lastOnly = true;  // the default: the last pass run
  std::vector<DumpItem> items;
  bool Wants(std::uint64_t pass) const;
};

struct Options {
  std::uint64_t passes = 0;
  std::optional<std::string> pictures;
  std::optional<std::string> script;
  std::string out = ".";
  DumpList dump;
  bool window = false;
  std::uint32_t clockStart = 0;
  std::uint32_t passMs = 21;
  int threads = 1;          // threads sharing each frame's columns; the frames are the same at every number
  bool scriptJson = false;  // print the input of the passes as JSON (replay/script_json.h) and run nothing
};

// A failure to parse: the message for standard error (exit status 2).
struct ParseError {
  std::string message;
};

// Parses the arguments after the program's name. Either the options, or --help or
// --version asked for (no options, no error), or an error.
struct OptionsResult {
  std::optional<Options> options;
  ParseError error;
  bool help = false;
  bool version = false;
};
OptionsResult ParseCommandLine(const std::vector<std::string>& args);

// The longest script line (comments included), in bytes.
inline constexpr std::size_t kMaxScriptLineBytes = 4096;

// Parses the text of a script; `name` is the file's name for the messages ("FILE:LINE: ...").
// A bad value is quoted by at most its first 32 characters.
struct ScriptResult {
  std::optional<std::vector<ScriptEvent>> events;
  ParseError error;
};
ScriptResult ParseScript(const std::string& text, const std::string& name);

// A key's name in a script (esc, left, right, up, down).
const char* ScriptKeyName(Key key);

// Parses a --dump value.
std::optional<DumpList> ParseDumpList(const std::string& text, std::string& error);

std::string Usage();

}  // namespace dunmarrow::replay
