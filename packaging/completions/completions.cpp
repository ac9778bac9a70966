// Writes the bash completions of the four programs from their own command lines:
//
//   dunmarrow-completions DIR   writes DIR/dunmarrow, DIR/dunmarrow-replay,
//                               DIR/dunmarrow-worldgen and DIR/dunmarrow-terrain
//
// Each program's own parse runs with support/command_line.h's gOptionsReader set, so
// the words offered are the options the program defines, and whether each takes a
// value is the parser's. What a value is (a folder, a file, one of a few words, or
// anything, where nothing is offered) is said here, in ValueKinds(). The build stops,
// naming the option, when a program has an option that takes a value and ValueKinds()
// does not describe, when ValueKinds() describes an option no program has, and when the
// program's own parse refuses one of the words offered for a value: the completions
// cannot drift from the programs.
//
// dunmarrow-terrain takes the generator's command line (tools/worldgen/generator_main.h).
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/world.h"
#include "replay/replay_options.h"
#include "support/command_line.h"
#include "viewer/viewer_options.h"
#include "world.h"

namespace {

using Words = std::vector<std::string>;

struct Option {
  std::string name;  // with its dashes: --pictures, -h
  bool takesValue = false;
};

// The options the last parse defined, in the order it defined them.
std::vector<Option>* gReadInto = nullptr;

void ReadOptions(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    const bool takesValue = option->get_items_expected_max() > 0;  // a flag expects none
    for (const std::string& name : option->get_lnames()) gReadInto->push_back({"--" + name, takesValue});
    for (const std::string& name : option->get_snames()) gReadInto->push_back({"-" + name, takesValue});
  }
}

struct Program {
  std::string name;
  std::function<void()> parse;                // a parse of no words, for its options
  std::function<bool(const Words&)> accepts;  // whether the program runs on these words
};

std::vector<Program> Programs() {
  const auto generator = [](const Words& words) {
    const dunmarrow::worldgen::CommandLine line = dunmarrow::worldgen::ParseCommandLine(words);
    return line.ok && !line.help && !line.version;
  };
  return {
      {"dunmarrow", [] { dunmarrow::ParseViewerCommandLine({}); },
       [](const Words& words) {
         return dunmarrow::ParseViewerCommandLine(words).outcome.kind == dunmarrow::CommandLineOutcome::Kind::Run;
       }},
      {"dunmarrow-replay", [] { dunmarrow::replay::ParseCommandLine({}); },
       [](const Words& words) {
         Words run = {"--passes", "1"};  // the one option it needs
         run.insert(run.end(), words.begin(), words.end());
         return dunmarrow::replay::ParseCommandLine(run).options.has_value();
       }},
      {"dunmarrow-worldgen", [] { dunmarrow::worldgen::ParseCommandLine({}); }, generator},
      {"dunmarrow-terrain", [] { dunmarrow::worldgen::ParseCommandLine({}); }, generator},
  };
}

enum class Value { kFolder, kFile, kWords, kAnything };

struct ValueKind {
  std::string option;
  Value kind = Value::kAnything;
  Words words;  // kWords: what is offered
};

std::vector<ValueKind> ValueKinds() {
  Words scales;
  for (int n = 1; n <= dunmarrow::kMaxScale; ++n) scales.push_back(std::to_string(n));
  scales.push_back("fit");
  Words sides;
  for (auto side = dunmarrow::kMinGeneratedMapSide; side <= dunmarrow::kMaxMapSide; side *= 2) {
    sides.push_back(std::to_string(side));
  }
  return {
      {"--pictures", Value::kFolder, {}},
      {"--out", Value::kFolder, {}},
      {"--script", Value::kFile, {}},
      {"--heights", Value::kFile, {}},
      {"--font", Value::kFile, {}},
      {"--bold-font", Value::kFile, {}},
      {"--scale", Value::kWords, scales},
      {"--size", Value::kWords, sides},
      {"--dump", Value::kWords, {"none"}},
      // Numbers, edges and names: nothing to offer.
      {"--seed", Value::kAnything, {}},
      {"--passes", Value::kAnything, {}},
      {"--clock-start", Value::kAnything, {}},
      {"--pass-ms", Value::kAnything, {}},
      {"--threads", Value::kAnything, {}},
      {"--area", Value::kAnything, {}},
      {"--lonlat", Value::kAnything, {}},
      {"--vertical-scale", Value::kAnything, {}},
      {"--sea-level", Value::kAnything, {}},
      {"--start", Value::kAnything, {}},
      {"--name", Value::kAnything, {}},
  };
}

// What ValueKinds() says of the option `name`; null when it says nothing.
const ValueKind* KindOf(const std::vector<ValueKind>& kinds, const std::string& name) {
  for (const ValueKind& kind : kinds) {
    if (kind.option == name) return &kind;
  }
  return nullptr;
}

std::string Joined(const Words& words, const char* between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

// One branch of a "case": the options `patterns`, for whose value `action` completes.
std::string Branch(const Words& patterns, const std::string& action) {
  if (patterns.empty()) return {};
  return "        " + Joined(patterns, "|") + ")\n" + (action.empty() ? "" : "            " + action + "\n") +
         "            return\n"
         "            ;;\n";
}

// The completion file of `program`, whose options are `options`.
std::string Completion(const std::string& program, const std::vector<Option>& options,
                       const std::vector<ValueKind>& kinds) {
  std::string function = "_" + program;
  for (char& c : function) c = c == '-' ? '_' : c;
  // The options of each kind of value, in the program's order, as "case" branches.
  Words folders, files, anything, names;
  std::string wordBranches;
  for (const Option& option : options) {
    names.push_back(option.name);
    const ValueKind* kind = option.takesValue ? KindOf(kinds, option.name) : nullptr;
    if (kind == nullptr) continue;
    if (kind->kind == Value::kFolder) folders.push_back(option.name);
    if (kind->kind == Value::kFile) files.push_back(option.name);
    if (kind->kind == Value::kAnything) anything.push_back(option.name);
    if (kind->kind == Value::kWords) {
      wordBranches += Branch({option.name}, "COMPREPLY=($(compgen -W '" + Joined(kind->words, " ") + "' -- \"$cur\"))");
    }
  }
  std::ostringstream out;
  out << "# bash completion for " << program << "                                -*- shell-script -*-\n"
      << "# Written by the build from the program's own options (packaging/completions/).\n"
      << "\n"
      << function << "()\n"
      << "{\n"
      << "    local cur prev words cword split\n"
      << "    _init_completion -s || return\n"
      << "\n"
      << "    case $prev in\n"
      << Branch(folders, "_filedir -d") << Branch(files, "_filedir") << wordBranches << Branch(anything, "")
      << "    esac\n"
      << "    $split && return\n"
      << "\n"
      << "    COMPREPLY=($(compgen -W '" << Joined(names, " ") << "' -- \"$cur\"))\n"
      << "} &&\n"
      << "    complete -F " << function << " " << program << "\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: dunmarrow-completions DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<ValueKind> kinds = ValueKinds();
  std::set<std::string> described;
  int faults = 0;
  auto fault = [&faults](const std::string& text) {
    std::cerr << "dunmarrow-completions: " << text << "\n";
    ++faults;
  };
  for (const Program& program : Programs()) {
    std::vector<Option> options;
    gReadInto = &options;
    dunmarrow::gOptionsReader = ReadOptions;
    program.parse();
    dunmarrow::gOptionsReader = nullptr;
    if (options.empty()) fault("the parse of " + program.name + " defined no option");
    for (const Option& option : options) {
      if (!option.takesValue) continue;
      const ValueKind* kind = KindOf(kinds, option.name);
      if (kind != nullptr) {
        described.insert(kind->option);
        for (const std::string& word : kind->words) {
          if (!program.accepts({option.name, word})) {
            fault(program.name + " refuses '" + option.name + " " + word + "', which its completion offers");
          }
        }
      } else {
        fault(program.name + "'s option " + option.name +
              " takes a value that ValueKinds() in packaging/completions/completions.cpp does not describe: "
              "say whether it is a folder, a file, one of some words, or anything");
      }
    }
    const std::string path = dir + "/" + program.name;
    std::ofstream file(path, std::ios::binary);
    file << Completion(program.name, options, kinds);
    file.close();
    if (!file) fault("cannot write " + path);
  }
  for (const ValueKind& kind : kinds) {
    if (described.count(kind.option) == 0) fault("ValueKinds() describes " + kind.option + ", which no program has");
  }
  return faults == 0 ? 0 : 1;
}
