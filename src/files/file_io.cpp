#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/field_error.h"

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

std::string reason(int err) {
  return std::system_category().message(err);
}

Failure openFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::CannotOpen, path + ": " + std::string(why));
}

Failure writeFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::WriteFailure, path + ": " + std::string(why));
}

constexpr std::string_view kTooLarge = "файл слишком большой";
constexpr std::string_view kNotRegular = "это не обычный файл";

#ifndef _WIN32

// Closes the descriptor when the scope ends, whatever path leaves it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  /// Closes now and reports the error a close can carry (deferred write errors).
  int release() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// mkstemp creates the file 0600; the replacement keeps the mode of the file it
// replaces, and a new file gets the mode an ordinary create would give it.
mode_t newFileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

#else

fs::path pathFromUtf8(const std::string& s) {
  return fs::path(std::u8string(s.begin(), s.end()));
}

#endif

}  // namespace

#ifndef _WIN32

Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes) {
  // Non-blocking so that opening a FIFO cannot hang the program; it is refused below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return openFailure(path, reason(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return openFailure(path, reason(errno));
  if (S_ISDIR(st.st_mode)) return openFailure(path, reason(EISDIR));
  if (!S_ISREG(st.st_mode)) return openFailure(path, kNotRegular);

  // The size is only a hint: the file may grow or shrink while it is read.
  FileHead head;
  head.bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes));
  std::vector<char> buf(64 * 1024);
  for (;;) {
    // One byte beyond the limit tells a file of exactly maxBytes from a longer one.
    const std::size_t want = std::min(buf.size(), maxBytes + 1 - head.bytes.size());
    const ssize_t n = ::read(fd.get(), buf.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return openFailure(path, reason(errno));
    }
    if (n == 0) {
      head.whole = true;
      return head;
    }
    head.bytes.append(buf.data(), static_cast<std::size_t>(n));
    if (head.bytes.size() > maxBytes) {
      head.bytes.resize(maxBytes);
      return head;
    }
  }
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmpl = (dir / (target.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');

  Descriptor fd(::mkstemp(name.data()));
  if (fd.get() < 0) return writeFailure(path, reason(errno));
  const std::string tmp(name.data());

  auto fail = [&](int err) -> Status {
    if (fd.get() >= 0) (void)fd.release();
    ::unlink(tmp.c_str());
    return writeFailure(path, reason(err));
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A write that makes no progress and reports no error would loop forever.
    if (n == 0) return fail(EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd.get(), newFileMode(path)) != 0) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.release() != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return writeFailure(path, reason(err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return writeFailure(path, reason(err));
  }
  // Makes the rename itself durable; a failure here leaves a complete file either way.
  Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) (void)::fsync(dirFd.get());
  return {};
}

#else

Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes) {
  std::error_code ec;
  const fs::path p = pathFromUtf8(path);
  if (fs::is_directory(p, ec)) return openFailure(path, kNotRegular);
  std::ifstream in(p, std::ios::binary);
  if (!in) return openFailure(path, reason(errno));
  FileHead head;
  head.bytes.resize(maxBytes + 1);
  in.read(head.bytes.data(), static_cast<std::streamsize>(head.bytes.size()));
  if (in.bad()) return openFailure(path, reason(errno));
  head.bytes.resize(static_cast<std::size_t>(in.gcount()));
  head.whole = head.bytes.size() <= maxBytes;
  if (!head.whole) head.bytes.resize(maxBytes);
  return head;
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target = pathFromUtf8(path);
  fs::path tmp = target;
  tmp += ".tmp";
  std::error_code ec;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return writeFailure(path, reason(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return writeFailure(path, reason(errno));
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return writeFailure(path, ec.message());
  }
  return {};
}

#endif

Result<std::string> readFileBytes(const std::string& path) {
  auto head = readFileHead(path, kMaxFileBytes);
  if (!head) return head.failure();
  if (!head->whole) return openFailure(path, kTooLarge);
  return std::move(head.value().bytes);
}

}  // namespace vzr
