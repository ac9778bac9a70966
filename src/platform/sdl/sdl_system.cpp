// The SDL window's system services: the clock, the message boxes and the signals that
// end them, the low-cpu wait, and the jobs beside the flight (sdl_platform.h).
#include <SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/jobs.h"
#include "platform/sdl/fault_box.h"
#include "platform/sdl/sdl_platform.h"

namespace dunmarrow {
namespace {

// Ends every process whose parent is this one.
void EndChildren() {
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "PID (COMMAND) STATE PPID ...": the command may hold spaces and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (rest >> state >> parent && parent == self) kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
  }
  closedir(proc);
}

}  // namespace

void SdlPlatform::ShowStartupFault(const std::string& text) {
  // The box has an event loop of its own, in a child process of SDL's making, that no
  // signal stops. While it is open, the signals that ask a program to end are taken by a
  // thread of their own, which ends the box's process and then this one, with the status
  // of the fault. (When the display goes away, Xlib ends the box's process and the call
  // returns.)
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::thread([ending] {
    int signal = 0;
    sigwait(&ending, &signal);
    EndChildren();
    _exit(1);
  }).detach();
  // SDL's box is drawn with the X server's core fonts; where it has none, the box is
  // drawn with the program's own font instead.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dunmarrow", text.c_str(), nullptr) != 0) {
    ShowFaultBoxWithOwnFont(text);
  }
}

void SdlPlatform::ShowMessage(const std::string& text) {
  // As for the start-up fault, the box runs in a child process that no signal stops;
  // here a thread of its own watches for the ending signals while the box is open (a
  // signalfd, the signals blocked meanwhile), ends the box when one comes and queues a
  // close request (SDL_QUIT) for the program, which ends the program's own box too. Once the box is closed the thread
  // is told through a pipe, and the signals go back to SDL's own handling; one that came
  // meanwhile is delivered then.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC);
  int closedPipe[2] = {-1, -1};
  const bool watching = signals >= 0 && pipe2(closedPipe, O_CLOEXEC) == 0;
  std::atomic<bool> ended{false};
  std::thread watcher;
  if (watching) {
    watcher = std::thread([&] {
      pollfd waits[2] = {{signals, POLLIN, 0}, {closedPipe[0], POLLIN, 0}};
      while (poll(waits, 2, -1) >= 0 || errno == EINTR) {
        if (waits[1].revents != 0) return;
        if (waits[0].revents != 0) {
          signalfd_siginfo info{};
          if (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            ended = true;
            EndChildren();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);  // ends the program's own box, and then the flight
          }
        }
      }
    });
  }
  // Where SDL's box cannot be made (no core fonts), the program's own box serves, as for
  // the start-up fault.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Dunmarrow", text.c_str(), window_) != 0 && !ended) {
    ShowFaultBoxWithOwnFont(text);
  }
  if (watching) {
    const char done = 1;
    (void)!write(closedPipe[1], &done, 1);
    watcher.join();
  }
  for (const int fd : {signals, closedPipe[0], closedPipe[1]}) {
    if (fd >= 0) close(fd);
  }
  if (ended) closeAsked_ = true;  // the program's own box may have taken the SDL_QUIT
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::uint32_t SdlPlatform::Clock() { return SDL_GetTicks(); }

void SdlPlatform::WaitForEvents(std::uint32_t timeoutMs) {
  // Returns as soon as SDL has an event queued, leaving it there for PollEvent.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
}

std::unique_ptr<Job> SdlPlatform::StartJob(JobStep step) { return StartThreadJob(std::move(step), JobPictures()); }

}  // namespace dunmarrow
