#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vzr::test {

/// User and group id of "nobody" and "nogroup".
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

/// True when this process may drop to another user (it runs as root, as CI
/// does; root ignores permission bits, so permission cases need another user).
inline bool canDropPrivileges() {
  return ::geteuid() == 0;
}

/// Runs `body` in a child process as nobody:nogroup without supplementary
/// groups and returns the text it returned. A text starting with "!" tells
/// that the child could not be run as that user.
inline std::string asNobody(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "!pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "!fork";
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 ||
        ::geteuid() != kNobody)
      out = "!setuid";
    else
      out = body();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "!child died";
  return out;
}

}  // namespace vzr::test
