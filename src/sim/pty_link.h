#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace vzr::sim {

/// Kinds of the failures the monitor reports.
enum MonitorFailure : int {
  kPtyFailed = 1,   ///< no pseudo-terminal could be made
  kLinkFailed = 2,  ///< the symbolic link could not be made or is not ours to replace
};

/// Fails (kLinkFailed) when `path` holds something that is not a symbolic
/// link: it is left as it is.
Status checkLinkPath(const std::string& path);

/// The monitor's end of a pseudo-terminal line, raw and non-blocking, whose
/// slave the program opens as its serial port; when asked, a symbolic link
/// always names the slave of the line attached. Not safe for use from
/// several threads at once.
class PtyLink {
 public:
  /// `link` is the path of the symbolic link, empty for none. No line is
  /// attached yet.
  explicit PtyLink(std::string link);
  /// Hangs up.
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  /// Makes a new line (raw on both sides, 19200 baud, closed on exec) and
  /// points the link at it; no-op while a line is attached. Fails, with
  /// nothing attached, when no pseudo-terminal or link can be made.
  Status attach();
  /// Closes the line: the slave device vanishes, the program's reads end and
  /// the link is removed (only if it is still a link). No-op when hung up.
  void hangUp();
  bool attached() const { return master_ >= 0; }

  /// The slave device of the line; empty while hung up.
  const std::string& slavePath() const { return slave_; }
  /// Counts the lines attached and hung up, so that a wait begun on one line
  /// can tell it was replaced meanwhile.
  std::uint64_t generation() const { return generation_; }
  /// The master side, for a wait (waitOnLine) outside whatever guards the
  /// link; -1 while hung up.
  int fd() const { return master_; }

  /// What has arrived from the program, at most `buffer.size()` bytes; 0 when
  /// nothing is there or nobody holds the slave open.
  std::size_t read(std::span<std::uint8_t> buffer);
  /// Writes what the line takes of `bytes` at once (none when its queue is
  /// full or it is hung up) and returns how many.
  std::size_t write(std::span<const std::uint8_t> bytes);

 private:
  Status pointLink(const std::string& target);
  void removeLink();

  const std::string link_;
  int master_ = -1;
  std::string slave_;
  std::uint64_t generation_ = 0;
  bool linkMade_ = false;
};

/// What a wait on a line saw.
enum class LineEvent {
  Quiet,        ///< nothing within the wait
  Bytes,        ///< bytes from the program can be read
  NobodyThere,  ///< no program holds the slave open, so nothing can arrive
};

/// Waits at most `wait` for bytes on the master side `fd`; with `fd` -1 it
/// only waits.
LineEvent waitOnLine(int fd, std::chrono::milliseconds wait);

}  // namespace vzr::sim
