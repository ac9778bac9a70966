// Arbitrary bytes through the replay tool's parsers: as a script, as a --dump list and,
// split at each zero byte, as a command line.
//
// What is parsed must keep the parsers' promises, or the input aborts: script events with
// passes from 1 to 1000000000 and FROM <= TO, held keys that are named, buttons of the table,
// increasing line numbers, a refusal that names the script and its line on one line; a
// dump list that can be asked about any pass; options within their documented ranges.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/window_layout.h"
#include "replay/replay_options.h"

namespace {

using namespace dunmarrow::replay;
using dunmarrow::kButtonCount;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_replay: %s\n", what.c_str());
  std::abort();
}

void CheckScript(const std::string& text) {
  const ScriptResult r = ParseScript(text, "input.txt");
  if (!r.events) {
    const std::string& m = r.error.message;
    if (m.rfind("input.txt:", 0) != 0 || m.find('\n') != std::string::npos) Fail("script refusal: " + m);
    return;
  }
  int line = 0;
  for (const ScriptEvent& e : *r.events) {
    if (e.from < 1 || e.from > e.to || e.to > kMaxPasses)
      Fail("passes " + std::to_string(e.from) + "-" + std::to_string(e.to));
    if (e.line <= line) Fail("line numbers out of order");
    line = e.line;
    switch (e.action) {
      case ScriptEvent::Action::Hold:
        if (e.keys.empty()) Fail("a hold without keys");
        break;
      case ScriptEvent::Action::Click:
        if (e.button < 0 || static_cast<std::size_t>(e.button) >= dunmarrow::kButtonCount)
          Fail("button " + std::to_string(e.button));
        break;
      case ScriptEvent::Action::Close:
        break;
    }
  }
}

void CheckDumpList(const std::string& text) {
  std::string error;
  const auto list = ParseDumpList(text, error);
  if (!list) {
    if (error.rfind("--dump: ", 0) != 0) Fail("dump refusal: " + error);
    return;
  }
  for (const DumpItem& item : list->items) {
    if (item.a < 1 || item.a > kMaxPasses || (item.kind == DumpItem::Kind::Range && item.b < item.a)) Fail("dump item");
  }
  for (const std::uint64_t pass : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{360}, kMaxPasses}) {
    (void)list->Wants(pass);
  }
}

void CheckCommandLine(const std::string& text) {
  std::vector<std::string> args;
  std::string::size_type start = 0;
  while (true) {
    const auto zero = text.find('\0', start);
    args.push_back(text.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) break;
    start = zero + 1;
  }
  const OptionsResult r = ParseCommandLine(args);
  if (!r.options) {
    if (r.error.message.empty() && !r.help && !r.version) Fail("a refusal without a reason");
    return;
  }
  const Options& o = *r.options;
  if (o.passes < 1 || o.passes > kMaxPasses || o.passMs < 1 || o.passMs > 100000 || o.out.empty()) Fail("options");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckScript(text);
  CheckDumpList(text);
  CheckCommandLine(text);
  return 0;
}
