#include "platform/Runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Dialogs.h"

namespace fs = std::filesystem;

namespace platform {
namespace {
std::function<void()>& PumpHook() {
  static std::function<void()> f;
  return f;
}
std::function<void(bool)>& BusyHook() {
  static std::function<void(bool)> f;
  return f;
}
bool g_busy = false;
}  // namespace

void ProcessMessages() {
  if (PumpHook()) PumpHook()();
}
void SetProcessMessagesHook(std::function<void()> f) { PumpHook() = std::move(f); }

void SetBusy(bool busy) {
  if (busy == g_busy) return;
  g_busy = busy;
  if (BusyHook()) BusyHook()(busy);
}
bool IsBusy() { return g_busy; }
void SetBusyHook(std::function<void(bool)> f) { BusyHook() = std::move(f); }

void ReportException(const char* handler, const char* what) {
  std::string line = std::string(handler) + ": " + what;
  std::fprintf(stderr, "bramolt: unhandled error in %s\n", line.c_str());
  if (EnsureFixedFolder()) {
    std::ofstream log(FixedFolder() + "/bramolt.log", std::ios::app | std::ios::binary);
    std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    log << stamp << " " << line << "\r\n";
  }
  Dialogs().ReportUnhandled(what);
}

std::string FixedFolder() {
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "/tmp";
  return h + "/tarvesso";
}

std::string FixedPath(std::string_view p) {
  static const std::string_view prefix = "c:\\tarvesso\\";
  if (p.size() < prefix.size()) return std::string(p);
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    char want = prefix[i];
    if (want == '\\' ? (c != '\\' && c != '/') : c != want) return std::string(p);
  }
  std::string rest(p.substr(prefix.size()));
  for (char& c : rest)
    if (c == '\\') c = '/';
  return FixedFolder() + "/" + rest;
}

bool EnsureFixedFolder() {
  std::error_code ec;
  fs::create_directories(FixedFolder(), ec);
  return fs::is_directory(FixedFolder(), ec);
}

std::string ProgramVersion() { return "4.0.4.18"; }

std::string getversioninfo(const std::string& file) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  fs::path asked = fs::weakly_canonical(fs::path(file), ec);
  if (ec) return "";
  return asked == fs::weakly_canonical(self, ec) ? ProgramVersion() : "";
}

std::string LastSystemErrorText() { return std::strerror(errno); }

namespace {

// The file a write lands on: a symbolic link is followed to its target, so the link stays.
std::string ResolveLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) return p;
    p = to.is_absolute() ? to.string() : (fs::path(p).parent_path() / to).string();
  }
  return p;
}

struct WriteTarget {
  std::string real;  // after the links
  bool exists = false;
  struct stat st {};
};

// A target that exists must be a regular file the user may write. Write permission is read
// from the mode bits, not from access(): for root access() says yes to a read-only file,
// and a file without any write bit is treated as read-only for root too.
bool CheckTarget(const std::string& path, WriteTarget& t, std::string* error) {
  t.real = ResolveLinks(path);
  if (::stat(t.real.c_str(), &t.st) != 0) {
    if (errno == ENOENT) return true;
    if (error) *error = std::strerror(errno);
    return false;
  }
  t.exists = true;
  if (!S_ISREG(t.st.st_mode)) {
    if (error) *error = "o destino não é um arquivo comum";
    return false;
  }
  if ((t.st.st_mode & 0222) == 0) {
    if (error) *error = "o arquivo é somente leitura";
    return false;
  }
  if (::geteuid() != 0 && ::access(t.real.c_str(), W_OK) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  return true;
}

constexpr size_t kTempNameKept = 200;

// A new, uniquely named file beside the target; its descriptor, or -1.
int CreateTemp(const WriteTarget& t, std::string& tmpName, std::string* error) {
  fs::path target(t.real);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // The target's name, shortened where a long one would make the temporary name (and a
  // writer's own ".tmp" beside it) longer than a name may be.
  std::string nome = target.filename().string();
  if (nome.size() > kTempNameKept) nome.resize(kTempNameKept);
  std::string tmpl = (dir / ("." + nome + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  tmpName = name.data();
  return fd;
}

// The permissions a new file gets: read and write as the user's file mask allows.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    const mode_t mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0666 & ~mask;
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the written temporary file the mode (and, for root, the owner) of the file it
// replaces, or that of a new file, and renames it over the target; on failure the temporary
// file goes.
bool CommitTemp(const WriteTarget& t, const std::string& tmpName, std::string* error) {
  ::chmod(tmpName.c_str(), t.exists ? (t.st.st_mode & 07777) : NewFileMode());
  if (t.exists && ::geteuid() == 0 && ::chown(tmpName.c_str(), t.st.st_uid, t.st.st_gid) != 0) {
    // the new file stays root's; the content is what matters
  }
  if (::rename(tmpName.c_str(), t.real.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmpName.c_str());
    if (error) *error = std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace

bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error) {
  WriteTarget t;
  if (!CheckTarget(path, t, error)) return false;
  std::string tmpName;
  const int fd = CreateTemp(t, tmpName, error);
  if (fd < 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmpName.c_str());
    if (error) *error = std::strerror(saved);
    return false;
  }
  return CommitTemp(t, tmpName, error);
}

bool AtomicWriteWith(const std::string& path, const std::function<bool(const std::string&, std::string*)>& write,
                     std::string* error) {
  WriteTarget t;
  if (!CheckTarget(path, t, error)) return false;
  std::string tmpName;
  const int fd = CreateTemp(t, tmpName, error);
  if (fd < 0) return false;
  ::close(fd);
  if (!write(tmpName, error)) {
    ::unlink(tmpName.c_str());
    return false;
  }
  return CommitTemp(t, tmpName, error);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  // A folder opens as a stream too, and announces a size no memory holds.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One read of the size the file announces: no growing buffer, no second copy.
  std::string out;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  in.clear();
  in.seekg(0);
  in.clear();
  if (size > 0) {
    out.resize(static_cast<size_t>(size));
    in.read(out.data(), size);
    out.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return false;
    in.clear();
  }
  // Whatever the size did not announce (a file that grew meanwhile, a pipe).
  std::ostringstream rest;
  rest << in.rdbuf();
  if (in.bad()) return false;
  out += rest.str();
  bytes.swap(out);
  return true;
}

}  // namespace platform
