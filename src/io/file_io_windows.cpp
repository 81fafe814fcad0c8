// The file layer on Windows: handles, and paths in UTF-16 through the wide calls.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "io/file_failure.h"
#include "io/file_handle.h"
#include "io/file_io.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

HANDLE handleOf(const FileHandle& file) {
  return reinterpret_cast<HANDLE>(file.native());
}

FileHandle taken(HANDLE h) {
  return FileHandle(reinterpret_cast<std::intptr_t>(h));
}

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
      return std::string(kTooLargeReason);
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

// Sets the end of the file at `size` bytes (it may grow or shrink) and puts
// the position back at the start.
OsError setSize(const FileHandle& file, std::uint64_t size) {
  if (const OsError err = cutAt(file, size); err != 0) return err;
  LARGE_INTEGER at{};
  return SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

// Writes the bytes and flushes them to the disk.
OsError writeFlushed(const FileHandle& file, std::string_view bytes) {
  if (const Written w = writeAll(file, bytes); w.error != 0) return w.error;
  return flushFile(file);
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
  return writeFailure(path, kTooManyLinksReason);
}

FileHandle openToWrite(const fs::path& target) {
  return taken(CreateFileW(target.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::string osErrorReason(OsError err) {
  return reason(static_cast<DWORD>(err));
}

std::string errnoReason(int err) {
  return std::generic_category().message(err);
}

std::string errorCodeReason(const std::error_code& ec) {
  return ec.message();
}

OsError FileHandle::close() {
  if (!isOpen()) return 0;
  const BOOL closed = CloseHandle(handleOf(*this));
  native_ = kNone;
  return closed ? 0 : GetLastError();
}

Result<OpenedFile> openToRead(const std::string& path) {
  const fs::path p = widePath(path);
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return openFailure(path, kFolderReason);
  FileHandle file = taken(CreateFileW(p.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) return openFailure(path, reason(GetLastError()));
  // A device name (NUL, COM1, CON) or a pipe opens too, and could block the reader.
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK) return openFailure(path, kNotRegularReason);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(file), &size)) size.QuadPart = 0;  // only a hint
  return OpenedFile{std::move(file), static_cast<std::uint64_t>(size.QuadPart)};
}

NewFile createNewFile(const std::string& path) {
  FileHandle file = taken(CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) {
    const DWORD err = GetLastError();
    return {FileHandle{}, err, err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS};
  }
  return {std::move(file), 0, false};
}

Result<AppendFile> openToAppend(const std::string& path) {
  const fs::path p = widePath(path);
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return writeFailure(path, kFolderReason);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return writeFailure(path, kNotRegularReason);
  AppendFile out;
  // Others may read, write and rename or remove it meanwhile, as on POSIX.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  out.file = taken(CreateFileW(p.c_str(), GENERIC_READ | FILE_APPEND_DATA, kShare, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  out.created = out.file.isOpen();
  if (!out.created) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
      return writeFailure(path, reason(err));
    out.file = taken(CreateFileW(p.c_str(), GENERIC_READ | FILE_APPEND_DATA, kShare, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.file.isOpen()) return writeFailure(path, reason(GetLastError()));
  }
  if (GetFileType(handleOf(out.file)) != FILE_TYPE_DISK)
    return writeFailure(path, kNotRegularReason);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(out.file), &size)) return writeFailure(path, reason(GetLastError()));
  out.size = static_cast<std::uint64_t>(size.QuadPart);
  if (out.size > 0) {
    OVERLAPPED at{};
    const std::uint64_t lastAt = out.size - 1;
    at.Offset = static_cast<DWORD>(lastAt & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(lastAt >> 32);
    char last = '\n';
    DWORD got = 0;
    if (ReadFile(handleOf(out.file), &last, 1, &got, &at) && got == 1) out.endsLine = last == '\n';
  }
  return out;
}

LockAnswer askFileLock(const FileHandle& file) {
  OVERLAPPED whole{};
  if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                 MAXDWORD, &whole) != 0)
    return {LockAnswer::Taken, 0};
  const DWORD err = GetLastError();
  if (err == ERROR_LOCK_VIOLATION) return {LockAnswer::Held, 0};
  return {LockAnswer::Unavailable, err};
}

Written writeAll(const FileHandle& file, std::string_view bytes) {
  Written w;
  while (w.bytes < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - w.bytes, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(handleOf(file), bytes.data() + w.bytes, want, &wrote, nullptr)) {
      w.error = GetLastError();
      return w;
    }
    if (wrote == 0) {
      w.error = ERROR_WRITE_FAULT;
      return w;
    }
    w.bytes += wrote;
  }
  return w;
}

ReadSome readSome(const FileHandle& file, char* into, std::size_t most) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(most, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(handleOf(file), into, want, &got, nullptr)) return {0, GetLastError()};
  return {got, 0};
}

OsError flushFile(const FileHandle& file) {
  return FlushFileBuffers(handleOf(file)) ? 0 : GetLastError();
}

OsError flushFileData(const FileHandle& file) {
  return flushFile(file);
}

bool stillNamedBy(const FileHandle& file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION open{};
  if (!GetFileInformationByHandle(handleOf(file), &open) || open.nNumberOfLinks == 0) return false;
  // No access asked for: the attributes only, whoever holds the file.
  const FileHandle named = taken(
      CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!named.isOpen() || !GetFileInformationByHandle(handleOf(named), &info)) return false;
  // Wine gives a serial of 0 for a handle whose file was renamed since it was
  // opened (a marker is): the file's index, which the rename keeps, decides.
  const bool sameVolume = info.dwVolumeSerialNumber == open.dwVolumeSerialNumber ||
                          info.dwVolumeSerialNumber == 0 || open.dwVolumeSerialNumber == 0;
  return sameVolume && info.nFileIndexHigh == open.nFileIndexHigh &&
         info.nFileIndexLow == open.nFileIndexLow;
}

OsError cutAt(const FileHandle& file, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(file)))
    return GetLastError();
  return 0;
}

void syncFolder(const std::string& /*folder*/) {}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  const auto followed = followLinks(path);
  if (!followed) return followed.failure();
  const fs::path& target = *followed;

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
    return writeFailure(path, reason(GetLastError()));
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return writeFailure(path, kFolderReason);
  // The read-only attribute says "do not write" even to those whose rights
  // would let them (an administrator, or Wine run as root).
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return writeFailure(path, reason(DWORD{ERROR_ACCESS_DENIED}));
  // Opening the file for writing (without changing it) is the test that the
  // user may write it, access rights included: the replace beside it would
  // not ask.
  FileHandle existing;
  if (exists) {
    existing = openToWrite(target);
    if (!existing.isOpen()) return writeFailure(path, reason(GetLastError()));
    if (GetFileType(handleOf(existing)) != FILE_TYPE_DISK)
      return writeFailure(path, kNotRegularReason);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (exists && !GetFileInformationByHandle(handleOf(existing), &info))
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
      FileHandle out = taken(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!out.isOpen()) {
        tmpError = GetLastError();
        continue;
      }
      if (const OsError err = writeFlushed(out, bytes); err != 0) {
        (void)out.close();
        DeleteFileW(tmp.c_str());
        return writeFailure(path, reason(err));
      }
      (void)out.close();
      (void)existing.close();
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
  if (!existing.isOpen()) existing = openToWrite(target);
  if (!existing.isOpen()) return writeFailure(path, reason(GetLastError()));
  if (bytes.size() > oldSize) {
    if (const OsError err = setSize(existing, bytes.size()); err != 0) {
      (void)setSize(existing, oldSize);
      return writeFailure(path, reason(err));
    }
  }
  const auto damaged = [&](OsError err) {
    return writeFailure(path, reason(err) + "; " + std::string(kPartlyWrittenReason));
  };
  if (const OsError err = writeFlushed(existing, bytes); err != 0) return damaged(err);
  if (const OsError err = setSize(existing, bytes.size()); err != 0) return damaged(err);
  if (const OsError err = flushFile(existing); err != 0) return damaged(err);
  return {};
}

}  // namespace vzr
