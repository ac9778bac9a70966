/*
 * Turns the command line, the --dump list and the script text into checked values, or into one
 * message about the first fault found. ParseCommandLine collects the option values as text, checks
 * each range itself and hands the dump list to ParseDumpList, whose result DumpList::Wants later
 * answers from. ParseScript reads events line by line and shares ParsePasses with the dump list,
 * so pass numbers obey the same limits in both. A result carries its options or events only when
 * the whole input was accepted.
 */
#include "replay/replay_options.h"

#include <cctype>
#include <sstream>

#include "support/command_line.h"
#include "base/window_layout.h"

namespace dunmarrow::replay {
namespace {

// A decimal number of at most 19 digits (leading zeros allowed), or nothing.
std::optional<std::uint64_t> ParseNumber(const std::string& text) { return WholeNumber(text, 0, UINT64_MAX); }

// Splits a line at runs of blanks and never returns an empty word, which lets ParseScript look at
// the first character of a word without a test. The carriage return counts as a blank, so lines
// that end in CR LF read the same as those that end in LF.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered in it.
      if (!word.empty()) words.push_back(std::move(word)), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The keys by their names in a script.
struct NamedKey {
  const char* name;
  Key key;
};
// One table serves both directions, KeyNamed from name to key and ScriptKeyName from key to name,
// so a key added here is known to both. The key lists in the messages of ParseScript are written
// out separately.
constexpr NamedKey kScriptKeys[] = {
    {"esc", Key::Escape}, {"left", Key::Left}, {"right", Key::Right}, {"up", Key::Up}, {"down", Key::Down}};

// The name must match exactly, in lower case: "Left" is no key.
std::optional<Key> KeyNamed(const std::string& name) {
  for (const NamedKey& k : kScriptKeys) {
    if (name == k.name) return k.key;
  }
  return std::nullopt;
}

// "P" or "A-B", passes from 1 to kMaxPasses.
bool ParsePasses(const std::string& text, std::uint64_t& from, std::uint64_t& to, std::string& error) {
  // Without a dash, find gives npos, the first part is the whole text and the end takes the same
  // value: "5" becomes 5 to 5. With "3-7" the parts are "3" and "7"; only the first dash splits,
  // so "1-2-3" leaves "2-3" as its second part, which is no number.
  const std::size_t dash = text.find('-');
  const auto a = ParseNumber(text.substr(0, dash));
  const auto b = dash == std::string::npos ? a : ParseNumber(text.substr(dash + 1));
  if (!a || !b) {
    error = Quoted(text) + " is not a pass number or a range of passes (FROM or FROM-TO)";
    return false;
  }
  if (*a < 1 || *b < 1 || *a > kMaxPasses || *b > kMaxPasses) {
    error = "pass numbers run from 1 to 1000000000, not " + Quoted(text);
    return false;
  }
  if (*b < *a) {
    error = "the range " + Quoted(text) + " ends before it starts";
    return false;
  }
  // The outputs are set only here, after every test, so a refused text leaves the caller's values
  // as they were.
  from = *a;
  to = *b;
  return true;
}

// A --dump item that names no pass of a run of `passes` passes, in words; or nothing.
std::optional<std::string> PastTheLastPass(const DumpList& list, std::uint64_t passes) {
  const std::string last = "the last pass is " + std::to_string(passes);
  for (const DumpItem& item : list.items) {
    // Only the first number matters. In a run of 100 passes, the range 90-200 is accepted because
    // it starts inside the run, while 101-200 names nothing. For every:K the first pass named is K
    // itself, so a K above 100 is refused as well.
    if (item.a <= passes) continue;
    switch (item.kind) {
      case DumpItem::Kind::Pass:
        return "--dump: pass " + std::to_string(item.a) + " is past the end of the run (" + last + ")";
      case DumpItem::Kind::Range:
        return "--dump: the range " + std::to_string(item.a) + "-" + std::to_string(item.b) +
               " starts past the end of the run (" + last + ")";
      case DumpItem::Kind::Every:
        return "--dump: every:" + std::to_string(item.a) + " names no pass of the run (" + last + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

// Gives the name a script uses for the key, or an empty string for a key that scripts cannot hold.
const char* ScriptKeyName(Key key) {
  for (const NamedKey& k : kScriptKeys) {
    if (key == k.key) return k.name;
  }
  return "";
}

// Tells whether one of the items names the pass; overlapping items do no harm, as the first match
// decides. It does not look at lastOnly, so a list without items answers false for every pass and
// the caller has to deal with that setting.
bool DumpList::Wants(std::uint64_t pass) const {
  if (none) return false;
  for (const DumpItem& item : items) {
    switch (item.kind) {
      case DumpItem::Kind::Pass:
        if (pass == item.a) return true;
        break;
      case DumpItem::Kind::Range:
        if (pass >= item.a && pass <= item.b) return true;
        break;
      case DumpItem::Kind::Every:
        // With K = 50 this names passes 50, 100, 150 and so on, never pass 1. K must not be 0,
        // which ParseDumpList refuses.
        if (pass % item.a == 0) return true;
        break;
    }
  }
  return false;
}

std::optional<DumpList> ParseDumpList(const std::string& text, std::string& error) {
  DumpList list;
  // A list that was given replaces the default of dumping the last pass, even when it is "none".
  list.lastOnly = false;
  // The word counts only when it is the whole text; in "none,5" it is read as a pass number and
  // refused.
  if (text == "none") {
    list.none = true;
    return list;
  }
  std::size_t start = 0;
  // Takes the text apart at the commas: "1,5-9,every:100" gives a pass, a range and a period. The
  // item after the last comma is examined before the loop ends, so a trailing comma leaves an
  // empty item that is parsed like the others.
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.rfind("every:", 0) == 0) {
      const auto k = ParseNumber(item.substr(6));
      if (!k || *k < 1 || *k > kMaxPasses) {
        error = "--dump: 'every:K' needs a period K from 1 to 1000000000, not " + Quoted(item);
        return std::nullopt;
      }
      list.items.push_back(DumpItem{DumpItem::Kind::Every, *k, 0});
    } else {
      std::uint64_t a = 0, b = 0;
      std::string why;
      if (!ParsePasses(item, a, b, why)) {
        error = "--dump: " + why;
        return std::nullopt;
      }
      // ParsePasses returns equal bounds for "5" and "5-5", so the dash in the text decides the
      // kind; it affects only the wording of PastTheLastPass, as both name the same pass.
      const bool range = item.find('-') != std::string::npos;
      list.items.push_back(DumpItem{range ? DumpItem::Kind::Range : DumpItem::Kind::Pass, a, b});
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

// The limits and defaults in this text are typed in, not taken from the constants, so a change to
// either has to be made in both places.
std::string Usage() {
  return "Usage: dunmarrow-replay --passes N [--pictures DIR] [--script FILE] [--out DIR]\n"
         "                        [--dump LIST] [--window] [--clock-start MS] [--pass-ms MS]\n"
         "                        [--threads N]\n"
         "  --passes N         passes of the frame loop to run, 1 to 1000000000 (required)\n"
         "  --pictures DIR     folder of the seven pictures (default: the executable's folder)\n"
         "  --script FILE      scripted input: lines 'FROM[-TO] hold KEY...|click I|close'\n"
         "  --out DIR          folder for the dumps, created if missing (default: .)\n"
         "  --dump LIST        passes to dump: P, A-B, every:K, comma-separated, each naming a\n"
         "                     pass up to N; or none (default: the last pass run)\n"
         "  --window           also write the whole window image of each dumped pass\n"
         "  --clock-start MS   clock reading at the top of pass 1, 0 to 4294967295 (default 0)\n"
         "  --pass-ms MS       clock advance from one pass to the next, 1 to 100000 (default 21)\n"
         "  --threads N        threads that share the columns of each frame, 1 to 64 (default 1);\n"
         "                     every number draws the same frames; from 2 on, the dumps are\n"
         "                     written while the next passes draw\n"
         "  --script-json      print the input the script gives the N passes as JSON on\n"
         "                     standard output, and run nothing\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "Script: a regular file of at most 16 MiB, lines of at most 4096 bytes.\n"
         "Dumps: frame-P.bmp, state-P.json (and window-P.png) for each dumped pass P, each\n"
         "written whole or not at all; P has 6 digits, or as many as N has when N is larger,\n"
         "so that the names of a run sort in the order of their passes. Ended by SIGTERM,\n"
         "SIGINT or SIGHUP, it removes the dump it was writing, says how many passes it\n"
         "completed and exits with status 1.\n";
}

// Help and version are answered before the required --passes is looked for, so they work alone.
// The remaining checks run in a fixed order and the first fault is returned, with options left
// unset.
OptionsResult ParseCommandLine(const std::vector<std::string>& args) {
  OptionsResult result;
  auto fail = [&](const std::string& message) {
    result.error.message = message;
    return result;
  };
  CLI::App app;
  // The numbers are received as text so that a refusal can quote what was typed. These strings and
  // the options below are filled in during the parse and must outlive it.
  std::string passes, pictures, script, out, dump, clockStart, passMs, threads;
  Options o;
  CLI::Option* passesOption = AddValueOption(app, "--passes", passes);
  CLI::Option* picturesOption = AddValueOption(app, "--pictures", pictures);
  CLI::Option* scriptOption = AddValueOption(app, "--script", script);
  CLI::Option* outOption = AddValueOption(app, "--out", out);
  CLI::Option* dumpOption = AddValueOption(app, "--dump", dump);
  CLI::Option* clockStartOption = AddValueOption(app, "--clock-start", clockStart);
  CLI::Option* passMsOption = AddValueOption(app, "--pass-ms", passMs);
  CLI::Option* threadsOption = AddValueOption(app, "--threads", threads);
  app.add_flag("--window", o.window);
  app.add_flag("--script-json", o.scriptJson);
  const CommandLineOutcome outcome = ParseCommandLineWith(app, args);
  switch (outcome.kind) {
    case CommandLineOutcome::Kind::Help:
      result.help = true;
      return result;
    case CommandLineOutcome::Kind::Version:
      result.version = true;
      return result;
    case CommandLineOutcome::Kind::Refused:
      return fail(outcome.fault);
    case CommandLineOutcome::Kind::Run:
      break;
  }

  if (passesOption->count() == 0) return fail("--passes is required");
  const auto n = ParseNumber(passes);
  if (!n || *n < 1 || *n > kMaxPasses)
    return fail("--passes takes a number from 1 to 1000000000, not " + Quoted(passes));
  o.passes = *n;
  // The count tells an option that was left out, which keeps its default, from one given with an
  // empty value, which is refused.
  if (picturesOption->count() > 0) {
    if (pictures.empty()) return fail("--pictures needs a folder");
    o.pictures = pictures;
  }
  if (scriptOption->count() > 0) {
    if (script.empty()) return fail("--script needs a file");
    o.script = script;
  }
  if (outOption->count() > 0) {
    if (out.empty()) return fail("--out needs a folder");
    o.out = out;
  }
  if (dumpOption->count() > 0) {
    std::string error;
    auto list = ParseDumpList(dump, error);
    if (!list) return fail(error);
    // This needs o.passes, so --passes has to be checked before the dump list.
    if (const auto past = PastTheLastPass(*list, o.passes)) return fail(*past);
    o.dump = *list;
  }
  if (clockStartOption->count() > 0) {
    const auto ms = ParseNumber(clockStart);
    // The limit is tested on the 64-bit value, since the cast below would turn 4294967296 into 0.
    if (!ms || *ms > 4294967295ull) {
      return fail("--clock-start takes a number from 0 to 4294967295, not " + Quoted(clockStart));
    }
    o.clockStart = static_cast<std::uint32_t>(*ms);
  }
  if (passMsOption->count() > 0) {
    const auto ms = ParseNumber(passMs);
    if (!ms || *ms < 1 || *ms > 100000) return fail("--pass-ms takes a number from 1 to 100000, not " + Quoted(passMs));
    o.passMs = static_cast<std::uint32_t>(*ms);
  }
  if (threadsOption->count() > 0) {
    const auto count = ParseNumber(threads);
    if (!count || *count < 1 || *count > kMaxThreads) {
      return fail("--threads takes a number from 1 to 64, not " + Quoted(threads));
    }
    o.threads = static_cast<int>(*count);
  }
  result.options = o;
  return result;
}

// Reads the script as a whole or not at all: the first faulty line ends the parse with a message
// of the form name:line: reason, and the events gathered until then are dropped.
ScriptResult ParseScript(const std::string& text, const std::string& name) {
  ScriptResult result;
  std::vector<ScriptEvent> events;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines and comments are counted too, so the number matches what an editor shows; it
    // also serves as the event's place in line order.
    ++number;
    auto fail = [&](const std::string& what) {
      result.error.message = name + ":" + std::to_string(number) + ": " + what;
      return result;
    };
    if (line.size() > kMaxScriptLineBytes) return fail("the line is longer than 4096 bytes");
    const std::vector<std::string> words = Words(line);
    // A comment has to begin the line, apart from blanks before it. After an action, # is an
    // ordinary word, so "5 close # end" is refused for its extra arguments.
    if (words.empty() || words[0][0] == '#') continue;
    ScriptEvent e;
    e.line = number;
    std::string why;
    if (!ParsePasses(words[0], e.from, e.to, why)) return fail(why);
    if (words.size() < 2) return fail("an action must follow the passes (hold, click or close)");
    const std::string& action = words[1];
    if (action == "hold") {
      e.action = ScriptEvent::Action::Hold;
      if (words.size() < 3) return fail("'hold' needs at least one key (esc, left, right, up, down)");
      // A key may be named twice here; InputOf drops the repetition when it builds the input of a
      // pass.
      for (std::size_t k = 2; k < words.size(); ++k) {
        const auto key = KeyNamed(words[k]);
        if (!key) return fail("unknown key " + Quoted(words[k]) + " (keys: esc, left, right, up, down)");
        e.keys.push_back(*key);
      }
    } else if (action == "click") {
      e.action = ScriptEvent::Action::Click;
      const std::string indices = "0 to " + std::to_string(kButtonCount - 1);
      if (words.size() != 3) return fail("'click' takes exactly one button index, " + indices);
      const auto index = ParseNumber(words[2]);
      // InputOf uses the index in lblButton without a test of its own, so it has to be held below
      // kButtonCount here.
      if (!index || *index >= kButtonCount)
        return fail("button index must be " + indices + ", not " + Quoted(words[2]));
      e.button = static_cast<int>(*index);
    } else if (action == "close") {
      e.action = ScriptEvent::Action::Close;
      if (words.size() != 2) return fail("'close' takes no arguments");
    } else {
      return fail("unknown action " + Quoted(action) + " (actions: hold, click, close)");
    }
    events.push_back(std::move(e));
  }
  // A script with no events still sets an empty list, which differs from the unset one that main
  // takes as a fault.
  result.events = std::move(events);
  return result;
}

}  // namespace dunmarrow::replay
