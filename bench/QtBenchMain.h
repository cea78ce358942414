#pragma once
// Benchmarks that open windows run inside a Qt application.
#include <benchmark/benchmark.h>

#include <QApplication>

// Runs the benchmarks the command line selects; false when it holds an argument nobody knows.
inline bool RodarComQt(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}
