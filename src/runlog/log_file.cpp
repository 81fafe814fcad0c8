#include "runlog/log_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "io/file_io.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vzr {
namespace {

Failure failure(int kind, const std::string& path, const std::string& why) {
  return Failure{kind, path + ": " + why};
}

}  // namespace

LogFile::~LogFile() {
  close();
}

LogFile::LogFile(LogFile&& other) noexcept
    :
#ifdef _WIN32
      handle_(std::exchange(other.handle_, nullptr)),
#else
      fd_(std::exchange(other.fd_, -1)),
#endif
      path_(std::move(other.path_)),
      size_(other.size_) {
}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    close();
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    fd_ = std::exchange(other.fd_, -1);
#endif
    path_ = std::move(other.path_);
    size_ = other.size_;
  }
  return *this;
}

#ifndef _WIN32

Result<LogFile> LogFile::createNew(const std::string& path) {
  // O_EXCL: a file or a planted link of that name is never opened.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int err = errno;
    return failure(err == EEXIST ? kAlreadyExists : kOtherFailure, path, errnoReason(err));
  }
  LogFile f;
  f.fd_ = fd;
  f.path_ = path;
  // The new name must survive a power cut too, not only the lines.
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return f;
}

Status LogFile::append(std::string_view bytes) {
  if (fd_ < 0) return failure(kOtherFailure, path_, errnoReason(EBADF));
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fdatasync(fd_) != 0) err = errno;
  if (err != 0) {
    // A line cut in two would read as a wrong value; it goes entirely.
    const bool cut = done == 0 || (::ftruncate(fd_, static_cast<off_t>(size_)) == 0 &&
                                   ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET) >= 0);
    if (!cut) size_ += done;
    return failure(kOtherFailure, path_, errnoReason(err));
  }
  size_ += done;
  return {};
}

bool LogFile::isOpen() const {
  return fd_ >= 0;
}

void LogFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

#else

Result<LogFile> LogFile::createNew(const std::string& path) {
  const std::filesystem::path p(std::u8string(path.begin(), path.end()));
  HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    const std::string why = windowsErrorReason(err);
    return failure(
        err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS ? kAlreadyExists : kOtherFailure,
        path, why);
  }
  LogFile f;
  f.handle_ = h;
  f.path_ = path;
  return f;
}

Status LogFile::append(std::string_view bytes) {
  HANDLE h = static_cast<HANDLE>(handle_);
  if (h == nullptr) return failure(kOtherFailure, path_, errnoReason(EBADF));
  std::size_t done = 0;
  DWORD err = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote,
                   nullptr)) {
      err = GetLastError();
      break;
    }
    if (wrote == 0) {
      err = ERROR_WRITE_FAULT;
      break;
    }
    done += wrote;
  }
  if (err == 0 && !FlushFileBuffers(h)) err = GetLastError();
  if (err != 0) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size_);
    const bool cut = done == 0 || (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    if (!cut) size_ += done;
    return failure(kOtherFailure, path_, windowsErrorReason(err));
  }
  size_ += done;
  return {};
}

bool LogFile::isOpen() const {
  return handle_ != nullptr;
}

void LogFile::close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

#endif

}  // namespace vzr
