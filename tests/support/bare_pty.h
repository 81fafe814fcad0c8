#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vzr::test {

/// The device end of a pseudo-terminal, in raw mode, read without blocking:
/// the program opens path() as its serial port, the test plays the device.
class BarePty {
 public:
  BarePty() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(fd_);
    ::unlockpt(fd_);
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    path_ = ::ptsname(fd_);
  }
  ~BarePty() { ::close(fd_); }
  BarePty(const BarePty&) = delete;
  BarePty& operator=(const BarePty&) = delete;
  const std::string& path() const { return path_; }
  /// Everything the program has written so far.
  std::vector<std::uint8_t> read() {
    std::vector<std::uint8_t> out;
    std::uint8_t buf[256];
    ssize_t n = 0;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    return out;
  }
  void write(const std::vector<std::uint8_t>& bytes) {
    (void)!::write(fd_, bytes.data(), bytes.size());
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace vzr::test
