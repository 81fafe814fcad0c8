#include <benchmark/benchmark.h>

#ifdef VZR_BENCH_GUI
#include "qt_app.h"

std::unique_ptr<QApplication>& vzr::bench::qtAppSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}
#endif

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#ifdef VZR_BENCH_GUI
  // The GUI benchmarks' objects are gone by now; the application goes
  // before the exit handlers tear Qt's globals down.
  vzr::bench::endQtApp();
#endif
  return 0;
}
