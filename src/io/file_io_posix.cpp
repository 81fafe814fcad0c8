// The file layer on POSIX systems: descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "io/file_failure.h"
#include "io/file_handle.h"
#include "io/file_io.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

int fdOf(const FileHandle& file) {
  return static_cast<int>(file.native());
}

OsError lastError() {
  return static_cast<OsError>(errno);
}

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
      return std::string(kFolderReason);
    case ENOTDIR:
      return "часть пути не является папкой";
    case EROFS:
      return "файловая система только для чтения";
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EFBIG:
      return std::string(kTooLargeReason);
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case ELOOP:
      return std::string(kTooManyLinksReason);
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

// The mode an ordinary create gives a new file (mkstemp makes it 0600).
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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
    p = link.is_absolute() ? link.string() : (fs::path(folderOf(p)) / link).string();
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
  const std::string dir = folderOf(target);
  // The temporary's name must fit the file system's limit whatever the target's length.
  std::string stem = t.filename().string().substr(0, 200);
  const std::string tmpl = (fs::path(dir) / (stem + ".tmp-XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  FileHandle fd(::mkstemp(name.data()));
  if (!fd.isOpen()) return {Replace::NoTemporary, writeFailure(shown, reason(errno))};
  const std::string tmp(name.data());
  auto discard = [&](Replace outcome, OsError err) -> Replaced {
    (void)fd.close();
    ::unlink(tmp.c_str());
    return {outcome, writeFailure(shown, osErrorReason(err))};
  };

  if (old != nullptr) {
    // A file that would change hands by the rename (someone else's, which
    // only root can give back) is overwritten in place instead.
    struct stat mine {};
    if (::fstat(fdOf(fd), &mine) != 0) return discard(Replace::NoTemporary, lastError());
    if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        ::fchown(fdOf(fd), old->st_uid, old->st_gid) != 0)
      return discard(Replace::NoTemporary, lastError());
  }
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : newFileMode();
  if (::fchmod(fdOf(fd), mode) != 0) return discard(Replace::NoTemporary, lastError());
  if (const Written w = writeAll(fd, bytes); w.error != 0) return discard(Replace::Failed, w.error);
  if (const OsError err = flushFile(fd); err != 0) return discard(Replace::Failed, err);
  if (const OsError err = fd.close(); err != 0) return discard(Replace::Failed, err);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return discard(Replace::NoTemporary, lastError());
  // Makes the rename itself durable; a failure here leaves a complete file either way.
  syncFolder(dir);
  return {Replace::Done, {}};
}

// Overwrites the open file with the bytes and cuts it to their length.
Status overwriteInPlace(FileHandle& fd, off_t oldSize, std::string_view bytes,
                        const std::string& shown) {
  // Room for the new content is taken before anything is overwritten, so
  // that a full disk or a size limit fails with the old content intact.
  const auto size = static_cast<off_t>(bytes.size());
  if (size > oldSize) {
    const int err = ::posix_fallocate(fdOf(fd), 0, size);
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
      (void)!::ftruncate(fdOf(fd), oldSize);  // the old size back; the failure stands either way
      return writeFailure(shown, reason(err));
    }
  }
  auto damaged = [&](OsError err) {
    return writeFailure(shown, osErrorReason(err) + "; " + std::string(kPartlyWrittenReason));
  };
  if (const Written w = writeAll(fd, bytes); w.error != 0) return damaged(w.error);
  if (::ftruncate(fdOf(fd), size) != 0) return damaged(lastError());
  if (const OsError err = flushFile(fd); err != 0) return damaged(err);
  if (const OsError err = fd.close(); err != 0) return damaged(err);
  return {};
}

}  // namespace

std::string osErrorReason(OsError err) {
  return reason(static_cast<int>(err));
}

std::string errnoReason(int err) {
  return reason(err);
}

std::string errorCodeReason(const std::error_code& ec) {
  return reason(ec.value());
}

OsError FileHandle::close() {
  if (!isOpen()) return 0;
  const int rc = ::close(fdOf(*this));
  native_ = kNone;
  return rc == 0 ? 0 : lastError();
}

Result<OpenedFile> openToRead(const std::string& path) {
  // Non-blocking so that opening a FIFO cannot hang the program; it is refused below.
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.isOpen()) return openFailure(path, reason(errno));
  struct stat st {};
  if (::fstat(fdOf(fd), &st) != 0) return openFailure(path, reason(errno));
  if (S_ISDIR(st.st_mode)) return openFailure(path, kFolderReason);
  if (!S_ISREG(st.st_mode)) return openFailure(path, kNotRegularReason);
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

NewFile createNewFile(const std::string& path) {
  // O_EXCL: a file or a planted link of that name is never opened.
  FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.isOpen()) {
    const int err = errno;
    return {FileHandle{}, static_cast<OsError>(err), err == EEXIST};
  }
  return {std::move(fd), 0, false};
}

Result<AppendFile> openToAppend(const std::string& path) {
  AppendFile out;
  // O_EXCL first, so that exactly one opener learns that it made the file;
  // read access for its last byte.
  constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  out.file = FileHandle(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
  out.created = out.file.isOpen();
  if (!out.created) {
    if (errno != EEXIST) return writeFailure(path, reason(errno));
    out.file = FileHandle(::open(path.c_str(), kFlags));
    if (!out.file.isOpen()) return writeFailure(path, reason(errno));
  }
  struct stat st {};
  if (::fstat(fdOf(out.file), &st) != 0) return writeFailure(path, reason(errno));
  if (!S_ISREG(st.st_mode)) return writeFailure(path, kNotRegularReason);
  out.size = static_cast<std::uint64_t>(st.st_size);
  if (out.size > 0) {
    char last = '\n';
    if (::pread(fdOf(out.file), &last, 1, st.st_size - 1) == 1) out.endsLine = last == '\n';
  }
  if (out.created) syncFolder(folderOf(path));
  return out;
}

LockAnswer askFileLock(const FileHandle& file) {
  // flock, not fcntl: its lock belongs to the open file, so a second open in
  // the same process is refused as another process would be.
  for (;;) {
    if (::flock(fdOf(file), LOCK_EX | LOCK_NB) == 0) return {LockAnswer::Taken, 0};
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EWOULDBLOCK) return {LockAnswer::Held, 0};
    return {LockAnswer::Unavailable, static_cast<OsError>(err)};
  }
}

Written writeAll(const FileHandle& file, std::string_view bytes) {
  Written w;
  while (w.bytes < bytes.size()) {
    const ssize_t n = ::write(fdOf(file), bytes.data() + w.bytes, bytes.size() - w.bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      w.error = lastError();
      return w;
    }
    if (n == 0) {
      w.error = EIO;
      return w;
    }
    w.bytes += static_cast<std::size_t>(n);
  }
  return w;
}

ReadSome readSome(const FileHandle& file, char* into, std::size_t most) {
  for (;;) {
    const ssize_t n = ::read(fdOf(file), into, most);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, lastError()};
  }
}

OsError flushFile(const FileHandle& file) {
  return ::fsync(fdOf(file)) == 0 ? 0 : lastError();
}

OsError flushFileData(const FileHandle& file) {
  return ::fdatasync(fdOf(file)) == 0 ? 0 : lastError();
}

bool stillNamedBy(const FileHandle& file, const std::string& path) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fdOf(file), &open) != 0 || open.st_nlink == 0) return false;
  if (::stat(path.c_str(), &named) != 0) return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

OsError cutAt(const FileHandle& file, std::uint64_t size) {
  const auto at = static_cast<off_t>(size);
  if (::ftruncate(fdOf(file), at) != 0 || ::lseek(fdOf(file), at, SEEK_SET) < 0) return lastError();
  return 0;
}

void syncFolder(const std::string& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.isOpen()) (void)::fsync(fdOf(dir));
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  const auto followed = followLinks(path);
  if (!followed) return followed.failure();
  const std::string& target = *followed;

  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return writeFailure(path, reason(errno));
  if (exists && S_ISDIR(st.st_mode)) return writeFailure(path, kFolderReason);
  if (exists && !S_ISREG(st.st_mode)) return writeFailure(path, kNotRegularReason);
  if (!exists) return replaceThroughTemporary(target, nullptr, bytes, path).status;

  // Opening the file for writing (without changing it) is the test that the
  // user may write it: a rename beside it would replace it regardless.
  FileHandle fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.isOpen()) return writeFailure(path, reason(errno));
  if (::fstat(fdOf(fd), &st) != 0) return writeFailure(path, reason(errno));
  if (!S_ISREG(st.st_mode)) return writeFailure(path, kNotRegularReason);

  // A file with further names (hard links) keeps them only when overwritten.
  if (st.st_nlink <= 1) {
    Replaced r = replaceThroughTemporary(target, &st, bytes, path);
    if (r.outcome != Replace::NoTemporary) return r.status;
  }
  return overwriteInPlace(fd, st.st_size, bytes, path);
}

}  // namespace vzr
