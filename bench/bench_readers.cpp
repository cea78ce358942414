// The point readers against reading and decoding the same bytes, in the same run:
//  - LAS format 3: our reader (header, records, filters, the model's arrays) against reading the
//    file in the same chunks and decoding every record into x, y, z and a colour;
//  - point text "x y z": our reader against reading the file and from_chars on every value;
//    the writer's lines against to_chars on the same values.
// Each case prints the best time of each over its iterations and ours / bound (the machine is
// shared: the best of several runs is the least disturbed); LAS also the peak memory per point
// of a load into a new model, measured in a child process.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "triangulation/Delaunay.h"
#include "workspace/io/Las.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/PointText.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The best of the iterations, ours and the bound.
struct Best {
  double ours = 1e300, bound = 1e300;
  void Report(benchmark::State& state) const {
    state.counters["ours_s"] = ours;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = ours / bound;
  }
};

const fs::path& Folder() {
  static const fs::path dir = [] {
    // Kept between runs: the files take longer to write than to read.
    fs::path d = fs::temp_directory_path() / "bramolt-bench-readers-1";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

template <class T>
void Put(std::string& s, size_t at, T v) {
  std::memcpy(s.data() + at, &v, sizeof v);
}

// A LAS 1.2 file of n format-3 records: a survey of about 1 km^2, centimetre scale.
std::string LasFile(int64_t n) {
  const fs::path path = Folder() / ("f3-" + std::to_string(n) + ".las");
  if (fs::exists(path)) return path.string();
  std::string h(227, '\0');
  std::memcpy(h.data(), "LASF", 4);
  h[24] = 1;
  h[25] = 2;
  Put<uint16_t>(h, 94, 227);
  Put<uint32_t>(h, 96, 227);
  h[104] = 3;
  Put<uint16_t>(h, 105, 34);
  Put<uint32_t>(h, 107, static_cast<uint32_t>(n));
  for (int i = 0; i < 3; ++i) Put<double>(h, 131 + 8 * i, 0.01);
  Put<double>(h, 155, 512000.0);
  Put<double>(h, 163, 7456000.0);
  std::ofstream out(path, std::ios::binary);
  out << h;
  std::mt19937 rng(7);
  std::string r(34, '\0');
  for (int64_t i = 0; i < n; ++i) {
    Put<int32_t>(r, 0, static_cast<int32_t>(rng() % 100000));
    Put<int32_t>(r, 4, static_cast<int32_t>(rng() % 100000));
    Put<int32_t>(r, 8, static_cast<int32_t>(80000 + rng() % 5000));
    Put<uint16_t>(r, 12, static_cast<uint16_t>(rng()));
    r[15] = 2;
    for (int c = 0; c < 3; ++c) Put<uint16_t>(r, static_cast<size_t>(28 + 2 * c), static_cast<uint16_t>(rng()));
    out << r;
  }
  return path.string();
}

// The bound: the same chunks, every record decoded into what a point needs.
struct Decoded {
  double x, y, z;
  uint8_t r, g, b;
};
int64_t LasBound(const std::string& path, std::vector<Decoded>& out) {
  std::ifstream in(path, std::ios::binary);
  uint8_t h[227];
  in.read(reinterpret_cast<char*>(h), 227);
  uint32_t n;
  double s[3], o[3];
  std::memcpy(&n, h + 107, 4);
  std::memcpy(s, h + 131, 24);
  std::memcpy(o, h + 155, 24);
  out.assign(n, Decoded{});
  std::vector<char> buf(65536 * 34);
  int64_t done = 0;
  while (done < n) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const int64_t got = in.gcount() / 34;
    if (got == 0) break;
    for (int64_t j = 0; j < got; ++j) {
      const char* r = buf.data() + j * 34;
      int32_t xyz[3];
      uint16_t rgb[3];
      std::memcpy(xyz, r, 12);
      std::memcpy(rgb, r + 28, 6);
      out[static_cast<size_t>(done + j)] = {xyz[0] * s[0] + o[0], xyz[1] * s[1] + o[1], xyz[2] * s[2] + o[2],
                                            static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                            static_cast<uint8_t>(rgb[2])};
    }
    done += got;
  }
  return done;
}

int64_t Kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
  return 0;
}

// Peak bytes per point of one load into a new model, in a child so that the peak is its own.
double LasPeakPerPoint(const std::string& path, int64_t n) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int64_t before = Kb("VmRSS:");
    TDelaunay m;
    io::AbrirLasArquivo(m, path, 0.0, {});
    const double perPoint = static_cast<double>(Kb("VmHWM:") - before) * 1024.0 / static_cast<double>(n);
    (void)!write(fd[1], &perPoint, sizeof perPoint);
    _exit(0);
  }
  double perPoint = -1;
  (void)!read(fd[0], &perPoint, sizeof perPoint);
  waitpid(pid, nullptr, 0);
  close(fd[0]);
  close(fd[1]);
  return perPoint;
}

void BM_Las(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = LasFile(n);
  Best best;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      TDelaunay m;
      benchmark::DoNotOptimize(io::AbrirLasArquivo(m, path, 0.0, {}));
      best.ours = std::min(best.ours, Seconds(t0));
    }
    t0 = Clock::now();
    std::vector<Decoded> d;
    benchmark::DoNotOptimize(LasBound(path, d));
    best.bound = std::min(best.bound, Seconds(t0));
  }
  best.Report(state);
  state.counters["peak_B_per_point"] = LasPeakPerPoint(path, n);
}
BENCHMARK(BM_Las)->Arg(1000000)->Arg(8000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// n lines "x y z" as the text writer makes them: three decimals, survey coordinates.
std::string TextFile(int64_t n) {
  const fs::path path = Folder() / ("xyz-" + std::to_string(n) + ".txt");
  if (fs::exists(path)) return path.string();
  std::ofstream out(path, std::ios::binary);
  std::mt19937 rng(11);
  char line[96];
  for (int64_t i = 0; i < n; ++i) {
    const int len = std::snprintf(line, sizeof line, "%.3f %.3f %.3f\r\n", 512000 + (rng() % 1000000) / 1000.0,
                                  7456000 + (rng() % 1000000) / 1000.0, 800 + (rng() % 50000) / 1000.0);
    out.write(line, len);
  }
  return path.string();
}

// from_chars on every value of the text.
double FromChars(const std::string& bytes) {
  double sum = 0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    if (p >= end) break;
    double v = 0;
    auto r = std::from_chars(p, end, v);
    sum += v;
    p = r.ptr == p ? p + 1 : r.ptr;
  }
  return sum;
}

// The bound: the whole file read, from_chars on every value.
double TextBound(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, bytes);
  return FromChars(bytes);
}

void BM_Text(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = TextFile(n);
  platform::ScriptedDialogs dialogs;
  platform::SetDialogs(&dialogs);
  Best best;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      TDelaunay m;
      benchmark::DoNotOptimize(io::AbrirTxtArquivo(m, path, io::TextKey::TXT, 0.0, io::EmptyCodCor()));
      best.ours = std::min(best.ours, Seconds(t0));
    }
    t0 = Clock::now();
    benchmark::DoNotOptimize(TextBound(path));
    best.bound = std::min(best.bound, Seconds(t0));
  }
  platform::SetDialogs(nullptr);
  best.Report(state);
}
BENCHMARK(BM_Text)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Where the time of a text load goes: the lines converted into points from bytes already in
// memory, against from_chars on the same bytes; the rest of a load is reading the file and
// filling the model.
void BM_TextParse(benchmark::State& state) {
  std::string bytes;
  platform::ReadWholeFile(TextFile(state.range(0)), bytes);
  Best best;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(io::parseTxtFile(bytes, io::TextKey::TXT, io::EmptyCodCor(), {}).Count());
    best.ours = std::min(best.ours, Seconds(t0));
    t0 = Clock::now();
    benchmark::DoNotOptimize(FromChars(bytes));
    best.bound = std::min(best.bound, Seconds(t0));
  }
  best.Report(state);
}
BENCHMARK(BM_TextParse)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(7);

// The text writer's lines "x y z" for survey coordinates, against to_chars writing the same
// values with three decimals into the same kind of buffer.
void BM_TextLines(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::mt19937 rng(13);
  std::vector<io::TextPointOut> points(static_cast<size_t>(n));
  for (io::TextPointOut& p : points) {
    p.x = 512000 + (rng() % 100000000) / 10000.0L;
    p.y = 7456000 + (rng() % 100000000) / 10000.0L;
    p.z = 800 + (rng() % 500000) / 10000.0L;
  }
  Best best;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      std::string text;
      for (const io::TextPointOut& p : points) text += io::formatTxtLine(p, false);
      benchmark::DoNotOptimize(text.data());
    }
    best.ours = std::min(best.ours, Seconds(t0));
    t0 = Clock::now();
    {
      std::string text;
      char line[96];
      for (const io::TextPointOut& p : points) {
        char* q = line;
        for (long double v : {p.x, p.y, p.z}) {
          q = std::to_chars(q, line + sizeof line, static_cast<double>(v), std::chars_format::fixed, 3).ptr;
          *q++ = ' ';
        }
        q[-1] = '\r';
        *q++ = '\n';
        text.append(line, q);
      }
      benchmark::DoNotOptimize(text.data());
    }
    best.bound = std::min(best.bound, Seconds(t0));
  }
  best.Report(state);
}
BENCHMARK(BM_TextLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
