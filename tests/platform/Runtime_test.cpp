#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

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
