#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace vzr::sim {

namespace {

std::string errorText(int err) {
  return std::strerror(err);
}

Failure failure(MonitorFailure kind, const std::string& what, int err) {
  return Failure{kind, what + ": " + errorText(err)};
}

void makeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// ptsname() shares one buffer among all callers of the process.
std::mutex ptsnameMutex;

struct Line {
  int fd = -1;
  std::string slave;
};

Result<Line> openLine() {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) return failure(kPtyFailed, "cannot open a pseudo-terminal", errno);
  const auto fail = [fd](const char* what) {
    const int err = errno;
    ::close(fd);
    return failure(kPtyFailed, what, err);
  };
  if (grantpt(fd) != 0) return fail("cannot grant the pseudo-terminal");
  if (unlockpt(fd) != 0) return fail("cannot unlock the pseudo-terminal");
  std::string slave;
  {
    const std::lock_guard lock(ptsnameMutex);
    const char* name = ptsname(fd);
    if (name == nullptr) return fail("cannot name the pseudo-terminal");
    slave = name;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail("cannot make the pseudo-terminal non-blocking");
  }
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return fail("cannot set close-on-exec");
  // Raw on both sides: without it the line would echo answers back as if the
  // program had sent them, and translate bytes such as 0x0D.
  termios t{};
  if (tcgetattr(fd, &t) != 0) return fail("cannot read the line settings");
  makeRaw(t);
  cfsetispeed(&t, B19200);
  cfsetospeed(&t, B19200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return fail("cannot set raw mode");
  return Line{fd, std::move(slave)};
}

}  // namespace

Status checkLinkPath(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    return Failure{kLinkFailed, path + " exists and is not a symbolic link; it is left as it is"};
  }
  return Status::success();
}

PtyLink::PtyLink(std::string link) : link_(std::move(link)) {}

PtyLink::~PtyLink() {
  hangUp();
}

Status PtyLink::attach() {
  if (attached()) return Status::success();
  Result<Line> line = openLine();
  if (!line) return line.failure();
  if (!link_.empty()) {
    if (Status s = pointLink(line->slave); !s) {
      ::close(line->fd);
      return s;
    }
  }
  master_ = line->fd;
  slave_ = line->slave;
  ++generation_;
  return Status::success();
}

void PtyLink::hangUp() {
  if (master_ < 0) return;
  ::close(master_);
  master_ = -1;
  slave_.clear();
  ++generation_;
  removeLink();
}

Status PtyLink::pointLink(const std::string& target) {
  // A new link is made beside the old one and renamed over it, so the path
  // never points nowhere while it is being moved to the new line.
  const std::string temp = link_ + ".new-" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0) {
    return failure(kLinkFailed, "cannot make the link " + link_, errno);
  }
  if (::rename(temp.c_str(), link_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return failure(kLinkFailed, "cannot make the link " + link_, err);
  }
  linkMade_ = true;
  return Status::success();
}

void PtyLink::removeLink() {
  if (!linkMade_) return;
  linkMade_ = false;
  struct stat st {};
  // Only a link is ours to remove; something else put there meanwhile stays.
  if (lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(link_.c_str());
  }
}

std::size_t PtyLink::read(std::span<std::uint8_t> buffer) {
  if (master_ < 0) return 0;
  const ssize_t n = ::read(master_, buffer.data(), buffer.size());
  // Nothing more (EAGAIN), or nobody on the line (EIO).
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t PtyLink::write(std::span<const std::uint8_t> bytes) {
  if (master_ < 0) return 0;
  const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

LineEvent waitOnLine(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, static_cast<int>(wait.count()));
  if (ready <= 0) return LineEvent::Quiet;
  // POLLHUP alone: no program has the slave open, and poll would report it
  // at once again.
  return (p.revents & POLLIN) != 0 ? LineEvent::Bytes : LineEvent::NobodyThere;
}

}  // namespace vzr::sim
