#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"

namespace {

namespace fs = std::filesystem;

// Answers every dialog with the next of its paths, in turn.
class ScriptedFileDialogs : public vzr::FileDialogs {
 public:
  std::optional<std::string> openFile(std::string_view, std::string_view) override {
    return next();
  }
  std::optional<std::string> saveFile(std::string_view, std::string_view) override {
    return next();
  }
  std::vector<std::string> paths;

 private:
  std::string next() { return paths[turn_++ % paths.size()]; }
  std::size_t turn_ = 0;
};

// A 200-layer program with names, two variants whose thresholds differ, so
// that each load changes every threshold cell on display.
vzr::LayerProgram program200(int variant) {
  vzr::LayerProgram p;
  p.NLAYER = p.LAYER_COUNT = vzr::kMaxLayers;
  for (int k = 1; k <= vzr::kMaxLayers; ++k) {
    vzr::LayerRecord& l = p.layer(k);
    l.THICK = static_cast<std::int16_t>(k * 7);
    l.THRESHOLD = static_cast<std::int16_t>(1000 + k + variant);
    l.DENSITY = 2.2F + static_cast<float>(k) / 1000.0F;
    l.MATERIAL = k % 2 ? "sio2" : "Оксид титана, №" + std::to_string(k);
    l.ZFACTOR = 1.08F;
    l.KGF = 98.5F;
  }
  return p;
}

struct Files {
  explicit Files(const fs::path& in = fs::temp_directory_path()) {
    std::string tmpl = (in / "vzr-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = (fs::path(dir) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir;
};

struct Window {
  Window()
      : p(thick, rate),
        ctx{p.state,
            p.controls,
            {p.link, p.timers, p.clock, p.dialogs, p.files, thick, rate, dialogs},
            {}} {}
  vzr::test::NullCanvas thick, rate;
  vzr::bench::Platform p;
  ScriptedFileDialogs dialogs;
  vzr::MainContext ctx;
};

// The menu item Load end to end: the file read from disk, every field stored,
// the tooltips, the title and the table refresh, two files in turn.
void BM_LoadProgram200(benchmark::State& st) {
  Files files;
  Window w;
  w.dialogs.paths = {files.write("a.vzr", vzr::layerProgramBytes(program200(0))),
                     files.write("b.vzr", vzr::layerProgramBytes(program200(1)))};
  for (auto _ : st) {
    vzr::loadProgram(w.ctx);
    benchmark::DoNotOptimize(w.p.controls.tabp[8].text.data());
  }
  if (w.p.state.program.LAYER_COUNT != vzr::kMaxLayers) st.SkipWithError("load failed");
}
BENCHMARK(BM_LoadProgram200)->Unit(benchmark::kMicrosecond);

// The bytes of a 200-layer program, as the save writes them.
void BM_ProgramBytes200(benchmark::State& st) {
  const vzr::LayerProgram p = program200(0);
  for (auto _ : st) benchmark::DoNotOptimize(vzr::layerProgramBytes(p));
}
BENCHMARK(BM_ProgramBytes200)->Unit(benchmark::kMicrosecond);

// The menu item Save end to end: the bytes, a temporary file beside the
// target flushed to the disk (fsync) and renamed over it, the folder flushed.
// Argument 0: the temporary folder (a disk); 1: /dev/shm, in memory, where a
// flush costs nothing, which leaves the program's own share.
void BM_SaveProgram200(benchmark::State& st) {
  if (st.range(0) == 1 && !fs::is_directory("/dev/shm")) {
    st.SkipWithError("no /dev/shm");
    return;
  }
  Files files(st.range(0) == 1 ? fs::path("/dev/shm") : fs::temp_directory_path());
  Window w;
  w.p.state.program = program200(0);
  w.dialogs.paths = {(fs::path(files.dir) / "saved.vzr").string()};
  for (auto _ : st) vzr::saveProgram(w.ctx);
  if (fs::file_size(w.dialogs.paths[0]) != vzr::layerProgramBytes(program200(0)).size())
    st.SkipWithError("save failed");
}
BENCHMARK(BM_SaveProgram200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
