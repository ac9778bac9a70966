// How the replay tool is ended from outside: SIGTERM, SIGINT and SIGHUP (where the
// system has it) do not end the process at once, which would leave the dump being
// written as a NAME.partial file. They set a flag instead; the run looks at it before
// each pass and between the pieces of every dump, removes the file it was writing,
// and ends with status 1 and the line "ended by SIGTERM: N passes completed".
#pragma once

namespace dunmarrow::replay {

// While one of these lives, the three signals set the flag (those that were ignored when
// it was made stay ignored); its end puts back the handlers that were there before (a
// test may run the tool inside its own process).
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that arrived first since this object was made, or 0.
  static int Received();
  // "SIGTERM", "SIGINT" or "SIGHUP".
  static const char* Name(int signal);

 private:
  using Handler = void (*)(int);
  Handler previous_[3] = {};
};

}  // namespace dunmarrow::replay
