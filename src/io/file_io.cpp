#include "io/file_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "io/field_error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

namespace vzr {
namespace {

namespace fs = std::filesystem;

Failure openFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::CannotOpen, path + ": " + std::string(why));
}

Failure writeFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::WriteFailure, path + ": " + std::string(why));
}

constexpr std::string_view kTooLarge = "файл слишком большой";
constexpr std::string_view kNotRegular = "это не обычный файл";
constexpr std::string_view kPartlyWritten = "файл записан не полностью";

#ifndef _WIN32

// The platform's reason in the operator's language, for the failures a data
// file meets; any other keeps the platform's own words.
std::string reason(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или папки";
    case EACCES:
      return "нет прав доступа";
    case EPERM:
      return "операция не разрешена";
    case EISDIR:
      return "это папка";
    case ENOTDIR:
      return "часть пути не является папкой";
    case EROFS:
      return "файловая система только для чтения";
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EFBIG:
      return std::string(kTooLarge);
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case ELOOP:
      return "слишком много символических ссылок";
    case EIO:
      return "ошибка ввода-вывода";
    case EBUSY:
    case ETXTBSY:
      return "файл занят";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    default:
      return std::system_category().message(err);
  }
}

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

// The mode an ordinary create gives a new file (mkstemp makes it 0600).
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// 0, or the error of the write that failed. A write that makes no progress
// and reports no error would loop forever, and counts as an I/O error.
int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

fs::path folderOf(const fs::path& p) {
  return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// The file a path finally names once its symbolic links are followed; it may
// not exist yet (a dangling link names the file it would create).
Result<std::string> followLinks(const std::string& path) {
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return writeFailure(path, reason(errno));
    // A link that grew since lstat is read again on the next hop.
    if (static_cast<std::size_t>(n) == buf.size()) continue;
    const fs::path link(std::string(buf.data(), static_cast<std::size_t>(n)));
    p = link.is_absolute() ? link.string() : (folderOf(fs::path(p)) / link).string();
  }
  return writeFailure(path, reason(ELOOP));
}

enum class Replace { Done, Failed, NoTemporary };
struct Replaced {
  Replace outcome;
  Status status;
};

// Writes the bytes into a temporary file beside `target`, with the owner,
// group and mode of the file it replaces (`old`, or none for a new file),
// flushes it and renames it over the target. NoTemporary: the temporary
// could not be made, given the owner or put in place, and the target is as
// it was; Failed: the bytes could not be written, and the target is as it was.
Replaced replaceThroughTemporary(const std::string& target, const struct stat* old,
                                 std::string_view bytes, const std::string& shown) {
  const fs::path t(target);
  const fs::path dir = folderOf(t);
  // The temporary's name must fit the file system's limit whatever the target's length.
  std::string stem = t.filename().string().substr(0, 200);
  const std::string tmpl = (dir / (stem + ".tmp-XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Descriptor fd(::mkstemp(name.data()));
  if (fd.get() < 0) return {Replace::NoTemporary, writeFailure(shown, reason(errno))};
  const std::string tmp(name.data());
  auto discard = [&](Replace outcome, int err) -> Replaced {
    if (fd.get() >= 0) (void)fd.release();
    ::unlink(tmp.c_str());
    return {outcome, writeFailure(shown, reason(err))};
  };

  if (old != nullptr) {
    // A file that would change hands by the rename (someone else's, which
    // only root can give back) is overwritten in place instead.
    struct stat mine {};
    if (::fstat(fd.get(), &mine) != 0) return discard(Replace::NoTemporary, errno);
    if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0)
      return discard(Replace::NoTemporary, errno);
  }
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : newFileMode();
  if (::fchmod(fd.get(), mode) != 0) return discard(Replace::NoTemporary, errno);
  if (const int err = writeAll(fd.get(), bytes); err != 0) return discard(Replace::Failed, err);
  if (::fsync(fd.get()) != 0) return discard(Replace::Failed, errno);
  if (fd.release() != 0) return discard(Replace::Failed, errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return discard(Replace::NoTemporary, errno);
  // Makes the rename itself durable; a failure here leaves a complete file either way.
  Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) (void)::fsync(dirFd.get());
  return {Replace::Done, {}};
}

// Overwrites the open file with the bytes and cuts it to their length.
Status overwriteInPlace(Descriptor& fd, off_t oldSize, std::string_view bytes,
                        const std::string& shown) {
  // Room for the new content is taken before anything is overwritten, so
  // that a full disk or a size limit fails with the old content intact.
  const auto size = static_cast<off_t>(bytes.size());
  if (size > oldSize) {
    const int err = ::posix_fallocate(fd.get(), 0, size);
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
      (void)!::ftruncate(fd.get(), oldSize);  // the old size back; the failure stands either way
      return writeFailure(shown, reason(err));
    }
  }
  auto damaged = [&](int err) {
    return writeFailure(shown, reason(err) + "; " + std::string(kPartlyWritten));
  };
  if (const int err = writeAll(fd.get(), bytes); err != 0) return damaged(err);
  if (::ftruncate(fd.get(), size) != 0) return damaged(errno);
  if (::fsync(fd.get()) != 0) return damaged(errno);
  if (fd.release() != 0) return damaged(errno);
  return {};
}

#else

// The platform's reason in the operator's language, for the failures a data
// file meets; any other keeps the platform's own words.
std::string reason(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return "нет такого файла или папки";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "нет прав доступа";
    case ERROR_WRITE_PROTECT:
      return "файловая система только для чтения";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "на диске нет места";
    case ERROR_FILE_TOO_LARGE:
      return std::string(kTooLarge);
    case ERROR_FILENAME_EXCED_RANGE:
      return "слишком длинное имя файла";
    case ERROR_INVALID_NAME:
      return "недопустимое имя файла";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "файл занят";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "открыто слишком много файлов";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return "ошибка ввода-вывода";
    default:
      return std::system_category().message(static_cast<int>(err));
  }
}

// Paths are UTF-8 in the program; the wide calls take them as they are.
fs::path widePath(const std::string& s) {
  return fs::path(std::u8string(s.begin(), s.end()));
}

// Closes the handle when the scope ends, whatever path leaves it.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// 0, or the error of the write that failed; the bytes are flushed to the disk.
DWORD writeAll(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr)) return GetLastError();
    if (wrote == 0) return ERROR_WRITE_FAULT;
    done += wrote;
  }
  return FlushFileBuffers(h) ? 0 : GetLastError();
}

// Sets the end of the file at `size` bytes (it may grow or shrink).
DWORD setSize(HANDLE h, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return GetLastError();
  at.QuadPart = 0;
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

// The file a path finally names once its symbolic links are followed.
Result<fs::path> followLinks(const std::string& path) {
  std::error_code ec;
  fs::path target = widePath(path);
  for (int hop = 0; hop < 40; ++hop) {
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return writeFailure(path, ec.message());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return writeFailure(path, "слишком много символических ссылок");
}

#endif

}  // namespace

#ifndef _WIN32
std::string errnoReason(int err) {
  return reason(err);
}
#else
std::string errnoReason(int err) {
  return std::generic_category().message(err);
}

std::string windowsErrorReason(unsigned long err) {
  return reason(static_cast<DWORD>(err));
}
#endif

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
  const auto followed = followLinks(path);
  if (!followed) return followed.failure();
  const std::string& target = *followed;

  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return writeFailure(path, reason(errno));
  if (exists && S_ISDIR(st.st_mode)) return writeFailure(path, reason(EISDIR));
  if (exists && !S_ISREG(st.st_mode)) return writeFailure(path, kNotRegular);
  if (!exists) return replaceThroughTemporary(target, nullptr, bytes, path).status;

  // Opening the file for writing (without changing it) is the test that the
  // user may write it: a rename beside it would replace it regardless.
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return writeFailure(path, reason(errno));
  if (::fstat(fd.get(), &st) != 0) return writeFailure(path, reason(errno));
  if (!S_ISREG(st.st_mode)) return writeFailure(path, kNotRegular);

  // A file with further names (hard links) keeps them only when overwritten.
  if (st.st_nlink <= 1) {
    Replaced r = replaceThroughTemporary(target, &st, bytes, path);
    if (r.outcome != Replace::NoTemporary) return r.status;
  }
  return overwriteInPlace(fd, st.st_size, bytes, path);
}

#else

Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes) {
  const fs::path p = widePath(path);
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return openFailure(path, "это папка");
  Handle fd(CreateFileW(p.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!fd.valid()) return openFailure(path, reason(GetLastError()));
  // A device name (NUL, COM1, CON) or a pipe opens too, and could block the reader.
  if (GetFileType(fd.get()) != FILE_TYPE_DISK) return openFailure(path, kNotRegular);

  FileHead head;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    // One byte beyond the limit tells a file of exactly maxBytes from a longer one.
    const std::size_t want = std::min(buf.size(), maxBytes + 1 - head.bytes.size());
    DWORD got = 0;
    if (!ReadFile(fd.get(), buf.data(), static_cast<DWORD>(want), &got, nullptr))
      return openFailure(path, reason(GetLastError()));
    if (got == 0) {
      head.whole = true;
      return head;
    }
    head.bytes.append(buf.data(), got);
    if (head.bytes.size() > maxBytes) {
      head.bytes.resize(maxBytes);
      return head;
    }
  }
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  const auto followed = followLinks(path);
  if (!followed) return followed.failure();
  const fs::path& target = *followed;

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
    return writeFailure(path, reason(GetLastError()));
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return writeFailure(path, "это папка");
  // The read-only attribute says "do not write" even to those whose rights
  // would let them (an administrator, or Wine run as root).
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return writeFailure(path, reason(DWORD{ERROR_ACCESS_DENIED}));
  // Opening the file for writing (without changing it) is the test that the
  // user may write it, access rights included: the replace beside it would
  // not ask.
  Handle existing;
  if (exists) {
    existing.reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.valid()) return writeFailure(path, reason(GetLastError()));
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) return writeFailure(path, kNotRegular);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (exists && !GetFileInformationByHandle(existing.get(), &info))
    return writeFailure(path, reason(GetLastError()));
  const std::uint64_t oldSize = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;

  // A file with further names (hard links) keeps them only when overwritten.
  DWORD tmpError = ERROR_FILE_EXISTS;
  if (!exists || info.nNumberOfLinks <= 1) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    const std::wstring stem = target.filename().wstring().substr(0, 200);
    for (int n = 0; n < 100 && tmpError == ERROR_FILE_EXISTS; ++n) {
      const fs::path tmp = folder / (stem + L".tmp-" + std::to_wstring(GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(n));
      Handle out(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!out.valid()) {
        tmpError = GetLastError();
        continue;
      }
      if (const DWORD err = writeAll(out.get(), bytes); err != 0) {
        out.reset();
        DeleteFileW(tmp.c_str());
        return writeFailure(path, reason(err));
      }
      out.reset();
      existing.reset();
      // The attributes go over before the swap; ReplaceFile would merge them,
      // but not every implementation of it does.
      constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
      if (exists && (attributes & kKept) != 0) SetFileAttributesW(tmp.c_str(), attributes & kKept);
      // ReplaceFile keeps the replaced file's attributes, access rights and
      // creation time, and the swap is one step of the file system.
      const BOOL moved = exists ? ReplaceFileW(target.c_str(), tmp.c_str(), nullptr,
                                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                : MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
      if (moved) return {};
      tmpError = GetLastError();
      DeleteFileW(tmp.c_str());
    }
    if (!exists) return writeFailure(path, reason(tmpError));
  }

  // No temporary beside it, a refused replace, or further names: the file is
  // overwritten in place, with room for the bytes taken first, so that a full
  // disk fails with the old content intact.
  if (!existing.valid())
    existing.reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing.valid()) return writeFailure(path, reason(GetLastError()));
  if (bytes.size() > oldSize) {
    if (const DWORD err = setSize(existing.get(), bytes.size()); err != 0) {
      (void)setSize(existing.get(), oldSize);
      return writeFailure(path, reason(err));
    }
  }
  const auto damaged = [&](DWORD err) {
    return writeFailure(path, reason(err) + "; " + std::string(kPartlyWritten));
  };
  if (const DWORD err = writeAll(existing.get(), bytes); err != 0) return damaged(err);
  if (const DWORD err = setSize(existing.get(), bytes.size()); err != 0) return damaged(err);
  if (!FlushFileBuffers(existing.get())) return damaged(GetLastError());
  return {};
}

#endif

std::string joinPath(const std::string& dir, std::string_view name) {
  const auto utf8 = [](std::string_view s) { return fs::path(std::u8string(s.begin(), s.end())); };
  const std::u8string joined = (utf8(dir) / utf8(name)).u8string();
  return {joined.begin(), joined.end()};
}

Result<std::string> readFileBytes(const std::string& path) {
  auto head = readFileHead(path, kMaxFileBytes);
  if (!head) return head.failure();
  if (!head->whole) return openFailure(path, kTooLarge);
  return std::move(head.value().bytes);
}

}  // namespace vzr
