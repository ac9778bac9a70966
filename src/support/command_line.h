// What the programs' command lines share (dunmarrow, dunmarrow-replay, dunmarrow-worldgen).
// Each is parsed by CLI11 and behaves the same way:
//
//   --help, -h    its usage on standard output, status 0
//   --version     one line "PROGRAM VERSION" on standard output, status 0
//   a refusal     one line "PROGRAM: what is wrong" and the usage on standard error,
//                 status 2, before the program opens a window or reads a picture; the
//                 words the user gave are shown Printable and values Quoted
//                 (base/message_text.h)
//
// CLI11 splits the words into options and values; a program checks its values itself
// and says what is wrong in its own words. How the words CLI11 alone would take are read
// is the program's choice (WordRules):
//   - Lenient (the viewer, the replay tool): an option that takes a value always takes
//     the next word, even one that begins with '-'; given twice, the last one counts.
//   - Strict (the world generator): an option given twice is refused ("--seed is given
//     more than once"), as is an option whose value is missing or is another of the
//     program's options ("--out needs a value" for `--out --seed`), and a value given to
//     a flag ("--progress takes no value, not 'yes'"). A value may still begin with '-'
//     (`--out -w`), and `--out=--seed` names the folder --seed.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/message_text.h"
#include "dunmarrow_version.h"

namespace dunmarrow {

struct CommandLineOutcome {
  enum class Kind : std::uint8_t { Run, Help, Version, Refused };
  Kind kind = Kind::Run;
  std::string fault;  // Refused: one line saying what is wrong
};

// The line --version prints.
inline std::string VersionLine(const std::string& program) { return program + " " + kVersion; }

// An option that takes one value into `value`, the last one counting when it is given twice.
inline CLI::Option* AddValueOption(CLI::App& app, const std::string& name, std::string& value) {
  return app.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

enum class WordRules : std::uint8_t { Lenient, Strict };

// The first word a strict program refuses before CLI11 reads the words (see WordRules),
// or nothing. Words that are no option of `app` are left to CLI11.
inline std::optional<std::string> StrictWordFault(CLI::App& app, const std::vector<std::string>& args) {
  // The option a word names, by itself or before "=VALUE"; null for any other word.
  const auto named = [&app](const std::string& word) -> const CLI::Option* {
    if (word.size() < 2 || word[0] != '-') return nullptr;
    const std::string name = word.rfind("--", 0) == 0 ? word.substr(0, word.find('=')) : word;
    for (const CLI::Option* option : app.get_options()) {
      if (option->check_name(name)) return option;
    }
    return nullptr;
  };
  std::set<const CLI::Option*> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const CLI::Option* option = named(args[i]);
    if (option == nullptr) continue;
    const std::string& word = args[i];
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    if (!seen.insert(option).second && option != app.get_help_ptr() && option != app.get_version_ptr()) {
      return name + " is given more than once";
    }
    if (option->get_expected_max() == 0) {  // a flag
      if (equals != std::string::npos) return name + " takes no value, not " + Quoted(word.substr(equals + 1));
      continue;
    }
    if (equals != std::string::npos) continue;  // its value is in the word
    if (i + 1 == args.size() || named(args[i + 1]) != nullptr) return name + " needs a value";
    ++i;  // the value, whatever it looks like
  }
  return std::nullopt;
}

// Who must see a program's options as the program defines them: the build's writer of
// the shell completions (packaging/completions/), which runs each program's own parse
// with this set and reads the options from `app` (whether a word takes a value, and its
// names). No program sets it.
using OptionsReader = void (*)(const CLI::App& app);
inline OptionsReader gOptionsReader = nullptr;

// Parses `args`, the words after the program's name, with the options the program added
// to `app`; adds --help, -h and --version itself (and hands the options to
// gOptionsReader when it is set). Refuses a word that is no option of the program
// ("unknown option 'WORD'", the first such word), an option that ends the words without
// its value ("OPTION needs a value"), and under WordRules::Strict what StrictWordFault
// refuses.
inline CommandLineOutcome ParseCommandLineWith(CLI::App& app, std::vector<std::string> args,
                                               WordRules rules = WordRules::Lenient) {
  app.set_help_flag("-h,--help");
  app.set_version_flag("--version", std::string(kVersion));
  if (gOptionsReader != nullptr) gOptionsReader(app);
  if (rules == WordRules::Strict) {
    if (auto fault = StrictWordFault(app, args)) return {CommandLineOutcome::Kind::Refused, std::move(*fault)};
  }
  const std::string last = args.empty() ? std::string() : args.back();
  std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
  try {
    app.parse(std::move(args));
  } catch (const CLI::CallForHelp&) {
    return {CommandLineOutcome::Kind::Help, {}};
  } catch (const CLI::CallForVersion&) {
    return {CommandLineOutcome::Kind::Version, {}};
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app.remaining();
    return {CommandLineOutcome::Kind::Refused, "unknown option " + Quoted(extras.empty() ? last : extras.front())};
  } catch (const CLI::ArgumentMismatch&) {
    // An option takes the next word whatever it is: only the last word can lack its value.
    return {CommandLineOutcome::Kind::Refused, last + " needs a value"};
  } catch (const CLI::Error& error) {
    return {CommandLineOutcome::Kind::Refused, error.what()};
  }
  return {};
}

// What the program prints for an outcome other than Run, and the status it then ends
// with; nothing for Run.
inline std::optional<int> AnswerCommandLine(const CommandLineOutcome& outcome, const std::string& program,
                                            const std::string& usage, std::ostream& out, std::ostream& err) {
  switch (outcome.kind) {
    case CommandLineOutcome::Kind::Run:
      return std::nullopt;
    case CommandLineOutcome::Kind::Help:
      out << usage;
      return 0;
    case CommandLineOutcome::Kind::Version:
      out << VersionLine(program) << "\n";
      return 0;
    case CommandLineOutcome::Kind::Refused:
      err << program << ": " << Printable(outcome.fault) << "\n" << usage;
      return 2;
  }
  return 2;
}

// A whole number from `low` to `high`, written in decimal digits only (no sign, no
// spaces); nothing otherwise.
inline std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t low, std::uint64_t high) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t significant = 0;  // digits after the leading zeros; 19 always fit
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value != 0 || c != '0') ++significant;
    if (significant > 19) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace dunmarrow
