// How a program that writes files is ended from outside: SIGTERM, SIGINT and SIGHUP
// (where the system has it) do not end the process at once, which would leave the file
// being written in part. They set a flag instead, which the program looks at between
// the pieces of its files (WriteStop, platform/host/new_file.h), removes what it was
// writing and ends with status 1 and one line:
//   - the replay tool looks before each pass too: "ended by SIGTERM: N passes completed";
//   - the world generator, while it writes a world (its painting writes nothing), removes
//     its temporary folder: "ended by SIGTERM: no world written to DIR".
#pragma once

namespace dunmarrow {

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

}  // namespace dunmarrow
