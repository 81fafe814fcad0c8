/*
 * Carries a signal from its handler into the event loop: the handler writes a byte to a
 * non-blocking pipe, and a socket notifier reads it and runs the callback as ordinary code. The
 * pipe is shared by the whole process.
 */
#include "gui/signal_exit.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#endif

namespace vzr::gui {

#ifndef _WIN32
namespace {

// The handler may only write to a pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

SignalExit::SignalExit(std::function<void()> handler) : onSignal_(std::move(handler)) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    // Empties the pipe; signals that piled up before this point end in one call.
    while (::read(signalPipe[0], &byte, 1) == 1) {
    }
    if (onSignal_) onSignal_();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Restores the default actions, so a later signal ends the process.
SignalExit::~SignalExit() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

#else

SignalExit::SignalExit(std::function<void()> handler) : onSignal_(std::move(handler)) {}
SignalExit::~SignalExit() = default;

#endif

}  // namespace vzr::gui
