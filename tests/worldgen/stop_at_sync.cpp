// A library the generator's program tests load into it (LD_PRELOAD) to catch it in the
// middle of writing a world: the fsync call numbered DUNMARROW_STOP_AT_SYNC (from 1)
// stops the process (SIGSTOP) before it syncs, so that a test can look at what it has
// written so far and send it a signal at that very moment. Every other call is the
// system's own.
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern "C" int fsync(int fd) {
  static const long stopAt = [] {
    const char* at = std::getenv("DUNMARROW_STOP_AT_SYNC");
    return at != nullptr ? std::strtol(at, nullptr, 10) : 0L;
  }();
  static long calls = 0;
  if (++calls == stopAt) std::raise(SIGSTOP);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
