#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Runtime.h"
#include "support/TestFiles.h"

using namespace platform;

TEST(Runtime, FixedFolderMapping) {
  std::string home = std::getenv("HOME");
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"c:\\tarvesso\\bramolt.ini", home + "/tarvesso/bramolt.ini"},
      {"C:\\Tarvesso\\NCSEcw.dll", home + "/tarvesso/NCSEcw.dll"},
      {"c:/tarvesso/dtm.tri", home + "/tarvesso/dtm.tri"},
      {"/data/x.txt", "/data/x.txt"},
      {"c:\\outro\\x", "c:\\outro\\x"},
  };
  for (auto& c : cases) EXPECT_EQ(FixedPath(c.in), c.out) << c.in;
}

TEST(Runtime, VersionOfOwnExecutableOnly) {
  EXPECT_EQ(ProgramVersion(), "4.0.4.18");
  EXPECT_EQ(getversioninfo(std::filesystem::read_symlink("/proc/self/exe").string()), "4.0.4.18");
  EXPECT_EQ(getversioninfo("/bin/sh"), "");
}

TEST(Runtime, AtomicWriteReplacesOrKeepsTheOldFile) {
  testsupport::TempDir dir;
  std::string f = dir.file("a.txt");
  testsupport::WriteFile(f, "old\r\n");
  std::string err;
  ASSERT_TRUE(AtomicWriteFile(f, "new\r\n", &err)) << err;
  EXPECT_EQ(testsupport::ReadFile(f), "new\r\n");

  // A folder that cannot be written: the write fails, says why, and the old file stays.
  if (geteuid() != 0) {
    chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(AtomicWriteFile(f, "lost", &err));
    EXPECT_FALSE(err.empty());
    chmod(dir.path().c_str(), 0755);
  }
  EXPECT_FALSE(AtomicWriteFile(dir.file("missing/b.txt"), "x", &err));
  EXPECT_EQ(testsupport::ReadFile(f), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// A new file gets the permissions the user's file mask allows, as any other program's: a
// private mask keeps a survey private, a shared one lets the group replace it.
TEST(Runtime, AtomicWriteGivesANewFileTheUsersMask) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  const mode_t antes = umask(022);
  for (auto [mask, mode] : {std::pair{mode_t(077), fs::perms(0600)}, {mode_t(002), fs::perms(0664)},
                            {mode_t(022), fs::perms(0644)}}) {
    umask(mask);
    const std::string f = dir.file("novo" + std::to_string(mask) + ".mdt");
    std::string err;
    EXPECT_TRUE(AtomicWriteFile(f, "x", &err)) << err;
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, mode) << mask;
  }
  umask(antes);
}

// A name near the longest a file may have (254 bytes, accents taking two) is written, by
// bytes and by a writer that adds its own ".tmp", with no temporary file left.
TEST(Runtime, AtomicWriteTakesTheLongestNames) {
  testsupport::TempDir dir;
  std::string nome;
  for (int i = 0; i < 125; ++i) nome += "Á";
  const std::string f = dir.file(nome + ".dxf");
  std::string err;
  ASSERT_TRUE(AtomicWriteFile(f, "new\r\n", &err)) << err;
  EXPECT_EQ(testsupport::ReadFile(f), "new\r\n");
  const auto escreve = [](const std::string& t, std::string*) {
    testsupport::WriteFile(t + ".tmp", "by name");
    return std::rename((t + ".tmp").c_str(), t.c_str()) == 0;
  };
  ASSERT_TRUE(AtomicWriteWith(f, escreve, &err)) << err;
  EXPECT_EQ(testsupport::ReadFile(f), "by name");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// What a write does with the target it finds: a read-only file (no write bit, which holds
// for root too) is refused and kept; a link is written through onto its target and stays a
// link; a folder is refused. Each leaves no temporary file behind.
TEST(Runtime, AtomicWriteTargets) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  const std::string outra = dir.file("outra");
  fs::create_directory(outra);
  testsupport::WriteFile(dir.file("ro.txt"), "old");
  chmod(dir.file("ro.txt").c_str(), 0444);
  testsupport::WriteFile(outra + "/real.txt", "old");
  chmod((outra + "/real.txt").c_str(), 0640);
  fs::create_symlink("outra/real.txt", dir.file("link.txt"));
  fs::create_symlink(outra + "/novo.txt", dir.file("solto.txt"));  // target not there yet
  fs::create_directory(dir.file("pasta"));

  struct Caso {
    std::string alvo, real;
    bool ok;
    std::string depois;
  } casos[] = {
      {dir.file("ro.txt"), dir.file("ro.txt"), false, "old"},
      {dir.file("link.txt"), outra + "/real.txt", true, "new"},
      {dir.file("solto.txt"), outra + "/novo.txt", true, "new"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.alvo);
    std::string err;
    EXPECT_EQ(AtomicWriteFile(c.alvo, "new", &err), c.ok);
    EXPECT_EQ(err.empty(), c.ok) << err;
    EXPECT_EQ(testsupport::ReadFile(c.real), c.depois);
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(fs::status(outra + "/real.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string err;
  EXPECT_FALSE(AtomicWriteFile(dir.file("pasta"), "x", &err));
  EXPECT_TRUE(fs::is_directory(dir.file("pasta")));

  // A writer that fills the file by name goes through the same checks and the same rename.
  const auto escreve = [](const std::string& f, std::string*) {
    testsupport::WriteFile(f, "by name");
    return true;
  };
  const auto falha = [](const std::string&, std::string* e) {
    *e = "incompleto";
    return false;
  };
  EXPECT_TRUE(AtomicWriteWith(dir.file("link.txt"), escreve, &err)) << err;
  EXPECT_EQ(testsupport::ReadFile(outra + "/real.txt"), "by name");
  EXPECT_FALSE(AtomicWriteWith(dir.file("link.txt"), falha, &err));
  EXPECT_EQ(err, "incompleto");
  EXPECT_FALSE(AtomicWriteWith(dir.file("ro.txt"), escreve, &err));
  EXPECT_EQ(testsupport::ReadFile(outra + "/real.txt"), "by name");
  EXPECT_EQ(testsupport::ReadFile(dir.file("ro.txt")), "old");

  std::vector<std::string> nomes;
  for (const fs::path& d : {fs::path(dir.path()), fs::path(outra)})
    for (const auto& e : fs::directory_iterator(d)) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes, (std::vector<std::string>{"link.txt", "novo.txt", "outra", "pasta", "real.txt", "ro.txt", "solto.txt"}));
}

// Another user's file in a folder anyone may write: the rename alone would replace it, so
// the user's own write permission decides. Run as an unprivileged user in a child process.
TEST(Runtime, AtomicWriteRefusesAnotherUsersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testsupport::TempDir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string f = dir.file("deles.txt");
  testsupport::WriteFile(f, "old");
  chmod(f.c_str(), 0644);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string err;
    const bool ok = AtomicWriteFile(f, "new", &err);
    _exit(!ok && err == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testsupport::ReadFile(f), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}
