// Faults under each of the program's writers, driven through their windows
// as the operator drives them: the layer-program save (menu "Сохранить "),
// the settings write (the exit), and the library rewrite (a move down in the
// library window). For every fault the file is either left as it was or
// correctly replaced, the operator is told in the program's words, and the
// window goes on working (it polls on, and the command succeeds once the
// fault is gone). POSIX: the faults are those of its files, users and mounts.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/settings_file.h"
#include "files/layer_program_file.h"
#include "library/library_file.h"
#include "library/material_library_window.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"
#include "support/library_rig.h"
#include "support/programs.h"
#include "support/unprivileged.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// A page of the file systems the disk-full case runs on.
constexpr std::size_t kPage = 4096;

// One of the program's writers, its window over fakes with the data folder
// `dir`, opened as the operator has it just before the command.
class WriterRig {
 public:
  explicit WriterRig(std::string dir) : dir_(std::move(dir)), p(dir_) {}
  virtual ~WriterRig() = default;
  WriterRig(const WriterRig&) = delete;
  WriterRig& operator=(const WriterRig&) = delete;

  /// Start-up, and whatever reading the command needs first.
  virtual void open() { w.startUp(); }
  /// The operator's command that writes path().
  virtual void command() = 0;
  /// The command can be given again after it failed (the exit cannot).
  virtual bool repeatable() const { return true; }
  virtual std::string path() const = 0;
  /// What the file holds before the command, and what the command writes.
  virtual std::string oldBytes() const = 0;
  virtual std::string newBytes() const = 0;
  /// The message of a command that failed for `why`; `reading` when it
  /// failed reading the file before writing anything.
  virtual std::string message(const std::string& why, bool reading) const {
    (void)reading;
    return "Ошибка записи файла: " + path() + ": " + why;
  }

  /// Polls the window sends in the next second: ten while it goes on.
  std::size_t pollsInASecond() {
    const std::size_t before = p.link.writes.size();
    p.time.advance(1000);
    return p.link.writes.size() - before;
  }

  const std::string dir_;
  test::FakePlatform p;
  MainWindow w{p.state, p.services()};
};

// The program of 200 layers that is saved.
std::string fullProgramBytes() {
  const auto s = std::make_unique<ProgramState>();
  test::fillDistinct(*s, kMaxLayers);
  return layerProgramBytes(s->program);
}

class ProgramSave : public WriterRig {
 public:
  using WriterRig::WriterRig;
  void open() override {
    WriterRig::open();
    test::fillDistinct(p.state, kMaxLayers);
  }
  void command() override {
    p.fileDialogs.answers = {path()};
    w.saveProgram();
  }
  std::string path() const override { return dir_ + "/program.vzr"; }
  std::string oldBytes() const override {
    LayerProgram old;
    old.NLAYER = 1;
    old.layer(1).MATERIAL = "old";
    return layerProgramBytes(old);
  }
  std::string newBytes() const override { return fullProgramBytes(); }
};

class SettingsWrite : public WriterRig {
 public:
  using WriterRig::WriterRig;
  void open() override {
    WriterRig::open();
    w.kcalFocusReceived();
    w.kcalEdited("3.25");
    w.kcalLeft();
  }
  void command() override { (void)w.exit(ExitRequest::Operator); }
  bool repeatable() const override { return false; }
  std::string path() const override { return settingsPath(dir_); }
  std::string oldBytes() const override { return "2.5\r\n"; }
  std::string newBytes() const override { return "3.25\r\n"; }
};

class LibraryMove : public WriterRig {
 public:
  using WriterRig::WriterRig;
  void open() override {
    WriterRig::open();
    w.context().library = &lib_;
    lib_.show();
    selected_ = 1;
    lib_.valuePressed(selected_, MouseButton::Left);
  }
  void command() override {
    // The selection follows the moved material: after a move it is row 2.
    lib_.valuePressed(selected_, MouseButton::Left);
    lib_.movedownChosen();
  }
  std::string path() const override { return dataFilePath(dir_, kLibraryFileName); }
  std::string oldBytes() const override { return test::blockLibrary(kMaterials); }
  std::string newBytes() const override {
    std::string bytes = test::materialBlock(2) + test::materialBlock(1);
    for (int k = 3; k <= kMaterials; ++k) bytes += test::materialBlock(k);
    return bytes;
  }
  std::string message(const std::string& why, bool reading) const override {
    return std::string("Материал не перемещен: ") +
           (reading ? "Не удается открыть файл: " : "Ошибка записи файла: ") + path() + ": " + why +
           ". Файл библиотеки оставлен без изменений.";
  }

 private:
  static constexpr int kMaterials = 24;
  test::FakeEventPump pump_;
  MaterialLibraryWindow lib_{p.state, w, {p.dialogs, p.files, pump_}};
  int selected_ = 0;
};

enum class Writer { ProgramSave, SettingsWrite, LibraryMove };

std::unique_ptr<WriterRig> makeRig(Writer writer, const std::string& dir) {
  switch (writer) {
    case Writer::ProgramSave:
      return std::make_unique<ProgramSave>(dir);
    case Writer::SettingsWrite:
      return std::make_unique<SettingsWrite>(dir);
    case Writer::LibraryMove:
      break;
  }
  return std::make_unique<LibraryMove>(dir);
}

const char* writerName(Writer writer) {
  switch (writer) {
    case Writer::ProgramSave:
      return "layer-program save";
    case Writer::SettingsWrite:
      return "settings write (exit)";
    case Writer::LibraryMove:
      break;
  }
  return "library rewrite (move)";
}

// What a command did, as the test sees it afterwards (also from a child).
struct Outcome {
  std::vector<test::FakeDialogs::Box> boxes;
  bool fileRight = false;  ///< the file as it was, or correctly replaced
  std::size_t polls = 0;
  bool retried = false;  ///< the command was given again once the fault was gone
  std::string error;     ///< the child could not run

  std::string encode() const {
    std::ostringstream o;
    for (const auto& b : boxes) o << "B\t" << b.title << '\t' << b.text << '\n';
    o << "F\t" << fileRight << "\nP\t" << polls << "\nR\t" << retried << '\n';
    return o.str();
  }
  static Outcome decode(const std::string& text) {
    Outcome out;
    if (text.starts_with("!")) {
      out.error = text;
      return out;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const auto tab = line.find('\t');
      const std::string kind = line.substr(0, tab);
      const std::string rest = line.substr(tab + 1);
      if (kind == "B") {
        const auto t = rest.find('\t');
        out.boxes.push_back({rest.substr(t + 1), rest.substr(0, t)});
      } else if (kind == "P") {
        out.polls = std::stoul(rest);
      } else if (kind == "R") {
        out.retried = rest == "1";
      } else if (kind == "F") {
        out.fileRight = rest == "1";
      }
    }
    return out;
  }
};

enum class Fault {
  SizeLimit,           ///< the file-size limit is hit half-way through the new content
  Folder,              ///< a folder stands where the file is
  MissingFolder,       ///< the data folder is gone
  LockedFolder,        ///< the user may write the file but not the folder (as nobody)
  LockedFolderNoFile,  ///< the user may not create the file in the folder (as nobody)
  ReadOnlyFile,        ///< the user may not write the file, but the folder (as nobody)
  Link,                ///< the file is a symbolic link to one elsewhere
  LinkLoop,            ///< the file is a loop of symbolic links
  DiskFull,            ///< the disk fills half-way through the new content
  /// The disk is as full, and the folder not writable (as nobody): the file
  /// can only be overwritten in place, which needs the room first.
  LockedFolderDiskFull,
};

struct FaultCase {
  Fault fault;
  const char* name;
  bool asNobody;
  const char* why;    ///< the reason shown, or nullptr: the file is replaced
  bool libraryReads;  ///< the library's move fails reading the file, before writing
};

constexpr FaultCase kFaults[] = {
    {Fault::SizeLimit, "file-size limit half-way", false, "файл слишком большой", false},
    {Fault::Folder, "target is a folder", false, "это папка", true},
    {Fault::MissingFolder, "missing folder", false, "нет такого файла или папки", true},
    {Fault::LockedFolder, "folder not writable (file is)", true, nullptr, false},
    {Fault::LockedFolderNoFile, "folder not writable, no file", true, "нет прав доступа", false},
    {Fault::ReadOnlyFile, "file not writable", true, "нет прав доступа", false},
    {Fault::Link, "symbolic link", false, nullptr, false},
    {Fault::LinkLoop, "loop of symbolic links", false, "слишком много символических ссылок", true},
    {Fault::DiskFull, "disk full half-way", false, "на диске нет места", false},
    {Fault::LockedFolderDiskFull, "disk full, folder not writable", true, "на диске нет места",
     false},
};

// A tmpfs of 64 KiB mounted on a folder while the object lives, where the
// machine allows it (root in a namespace that may mount).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& at) : at_(at) {
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  /// Fills the disk with a file of its own, then frees whole pages until
  /// `room` bytes (rounded down to pages) are free again.
  void fillLeaving(std::size_t room) {
    const std::string filler = at_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string page(kPage, 'f');
    off_t size = 0;
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()))
      size += static_cast<off_t>(kPage);
    ASSERT_EQ(errno, ENOSPC);
    const auto freed = static_cast<off_t>(room / kPage * kPage);
    ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, size - freed)), 0);
    ::close(fd);
    filler_ = filler;
  }
  void empty() {
    if (!filler_.empty()) ::unlink(filler_.c_str());
  }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
  std::string filler_;
};

struct FileFacts {
  bool exists = false;
  bool link = false;
  bool folder = false;
  ino_t inode = 0;
};

FileFacts factsOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {true, S_ISLNK(st.st_mode), S_ISDIR(st.st_mode), st.st_ino};
}

class WriterFaults : public ::testing::TestWithParam<Writer> {
 protected:
  // One fault under the writer: prepares the folder, runs the window (as
  // nobody where the fault needs another user), checks and reports a row
  // of the table.
  void run(const FaultCase& fc);

  test::TempDir root;
};

void WriterFaults::run(const FaultCase& fc) {
  const Writer writer = GetParam();
  const bool library = writer == Writer::LibraryMove;
  if (library && fc.fault == Fault::LockedFolderNoFile)
    return;  // the library must exist to be moved
  if (fc.asNobody && !test::canDropPrivileges()) {
    std::cout << "[skipped] " << fc.name << ": needs root to become another user\n";
    return;
  }

  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  const std::string dir =
      root.file(std::string("data-") + std::to_string(static_cast<int>(fc.fault)));
  fs::create_directory(dir);
  std::optional<SmallDisk> disk;
  bool sizeLimitInstead = false;
  if (fc.fault == Fault::DiskFull || fc.fault == Fault::LockedFolderDiskFull) {
    disk.emplace(dir);
    if (!disk->mounted()) {
      std::cout << "[note] tmpfs mount refused (" << disk->why()
                << "): the full disk is modelled by the file-size limit\n";
      sizeLimitInstead = true;
    }
  }

  // The file as it stands before the window starts.
  const auto probe = makeRig(writer, dir);
  const std::string path = probe->path();
  const std::string old = probe->oldBytes();
  const std::string elsewhere = root.file("elsewhere");
  const std::string real = elsewhere + "/real";
  if (fc.fault == Fault::Link) {
    fs::create_directories(elsewhere);
    test::writeFile(real, old);
    fs::create_symlink("../elsewhere/real", path);
  } else if (fc.fault != Fault::LockedFolderNoFile) {
    test::writeFile(path, old);
  }
  if (fc.asNobody) {
    const bool fileTheirs = fc.fault != Fault::ReadOnlyFile;
    const uid_t folderOwner = fc.fault == Fault::ReadOnlyFile ? test::kNobody : 0;
    ASSERT_EQ(::chown(dir.c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    if (fc.fault != Fault::LockedFolderNoFile) {
      const uid_t owner = fileTheirs ? test::kNobody : 0;
      ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
  }
  // In place, a file that needs no more pages than it has fits on a full disk.
  const char* why = fc.why;
  const auto pages = [](std::size_t bytes) { return (bytes + kPage - 1) / kPage; };
  if (fc.fault == Fault::LockedFolderDiskFull && !sizeLimitInstead) {
    disk->fillLeaving(probe->newBytes().size() / 2);
    if (pages(probe->newBytes().size()) <= pages(old.size())) why = nullptr;
  }
  const FileFacts before = factsOf(path);
  const std::string gone = root.file("gone");

  // The window: opened, the fault, the command, and what came of it.
  const auto window = [&]() -> std::string {
    auto rig = makeRig(writer, dir);
    rig->open();
    const std::string fresh = rig->newBytes();
    std::function<void()> lift = [] {};
    switch (fc.fault) {
      case Fault::Folder:
        fs::remove(path);
        fs::create_directory(path);
        test::writeFile(path + "/inside", "keep");
        lift = [&] {
          fs::remove_all(path);
          test::writeFile(path, old);
        };
        break;
      case Fault::MissingFolder:
        fs::rename(dir, gone);
        lift = [&] { fs::rename(gone, dir); };
        break;
      case Fault::LinkLoop:
        fs::remove(path);
        fs::create_symlink("loop", path);
        fs::create_symlink(fs::path(path).filename(), dir + "/loop");
        lift = [&] {
          fs::remove(path);
          fs::remove(dir + "/loop");
          test::writeFile(path, old);
        };
        break;
      case Fault::DiskFull:
        if (!sizeLimitInstead) {
          disk->fillLeaving(fresh.size() / 2);
          lift = [&] { disk->empty(); };
        }
        break;
      default:
        break;
    }
    const auto namesBefore = test::namesIn(dir);
    Outcome out;
    {
      std::optional<test::FileSizeLimit> limit;
      if (fc.fault == Fault::SizeLimit || sizeLimitInstead) limit.emplace(fresh.size() / 2);
      rig->command();
    }
    out.boxes = rig->p.dialogs.boxes;
    out.polls = rig->pollsInASecond();

    // The file: correctly replaced, or left as it was (and what stood in its way too).
    switch (fc.fault) {
      case Fault::Link:
        out.fileRight = factsOf(path).link && test::readFile(real) == fresh;
        break;
      case Fault::LockedFolderDiskFull:
        if (why != nullptr) {
          out.fileRight = test::readFile(path) == old && factsOf(path).inode == before.inode;
          break;
        }
        [[fallthrough]];
      case Fault::LockedFolder:
        // Overwritten in place, as no file can be made beside it.
        out.fileRight = test::readFile(path) == fresh && factsOf(path).inode == before.inode;
        break;
      case Fault::Folder:
        out.fileRight = factsOf(path).folder && test::readFile(path + "/inside") == "keep" &&
                        fs::directory_iterator(path) != fs::directory_iterator();
        break;
      case Fault::MissingFolder:
        out.fileRight = !fs::exists(dir) &&
                        test::readFile(gone + "/" + fs::path(path).filename().string()) == old;
        break;
      case Fault::LinkLoop:
        out.fileRight = factsOf(path).link && fs::read_symlink(path) == "loop";
        break;
      case Fault::LockedFolderNoFile:
        out.fileRight = !factsOf(path).exists;
        break;
      default:
        out.fileRight = test::readFile(path) == old && factsOf(path).inode == before.inode;
        break;
    }
    // No temporary file is left behind, beside the file or beside a link's target.
    out.fileRight =
        out.fileRight && test::namesIn(dir) == namesBefore &&
        (fc.fault != Fault::Link || test::namesIn(elsewhere) == std::vector<std::string>{"real"});
    if (why != nullptr && rig->repeatable() && !fc.asNobody) {
      lift();
      const std::size_t boxes = rig->p.dialogs.boxes.size();
      rig->command();
      out.retried = rig->p.dialogs.boxes.size() == boxes && test::readFile(path) == fresh;
    } else {
      lift();
    }
    return out.encode();
  };
  const Outcome out = Outcome::decode(fc.asNobody ? test::asNobody(window) : window());
  ASSERT_EQ(out.error, "");
  EXPECT_TRUE(out.fileRight) << "the file is neither as it was nor correctly replaced";

  // What the operator saw.
  std::vector<test::FakeDialogs::Box> shown = out.boxes;
  if (why == nullptr) {
    EXPECT_EQ(shown.size(), 0U);
  } else {
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].title, "VZR40-2");
    const std::string reason = sizeLimitInstead ? "файл слишком большой" : why;
    EXPECT_EQ(shown[0].text, probe->message(reason, library && fc.libraryReads));
  }
  // The window goes on.
  EXPECT_EQ(out.polls, 10U);
  const bool canRetry = why != nullptr && probe->repeatable() && !fc.asNobody;
  if (canRetry) {
    EXPECT_TRUE(out.retried) << "the command failed again once the fault was gone";
  }

  std::cout << "| " << fc.name << (sizeLimitInstead ? " (size limit)" : "") << " | "
            << writerName(writer) << " | "
            << (!out.fileRight   ? "DAMAGED"
                : why == nullptr ? "replaced correctly"
                                 : "intact")
            << " | " << (shown.empty() ? "none (no failure)" : "\"" + shown[0].text + "\"") << " | "
            << (out.polls != 10U      ? "STOPPED"
                : probe->repeatable() ? "polls on"
                                      : "exit completes, polls on until then")
            << (canRetry ? (out.retried ? ", the command works again" : ", RETRY FAILED") : "")
            << " |\n";
}

TEST_P(WriterFaults, EachFaultLeavesTheFileWholeTellsTheOperatorAndTheProgramGoesOn) {
  for (const FaultCase& fc : kFaults) {
    SCOPED_TRACE(fc.name);
    run(fc);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults,
                         ::testing::Values(Writer::ProgramSave, Writer::SettingsWrite,
                                           Writer::LibraryMove),
                         [](const ::testing::TestParamInfo<Writer>& param) {
                           switch (param.param) {
                             case Writer::ProgramSave:
                               return std::string("ProgramSave");
                             case Writer::SettingsWrite:
                               return std::string("SettingsWrite");
                             case Writer::LibraryMove:
                               break;
                           }
                           return std::string("LibraryMove");
                         });

}  // namespace
}  // namespace vzr

#endif  // _WIN32
