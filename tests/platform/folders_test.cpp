// The run's private temporary folder, where it goes when TMPDIR is of no
// use, and the sweep that removes those of runs that were killed, never a
// live run's nor anything else in the temporary folder.
#include "platform/folders.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

namespace {

// Another run of ours, in a child process: it makes its temporary folder,
// writes the folder's path to the test, and lives until the test closes its
// end of the release pipe (then it ends in order) or kills it.
struct other_run {
  pid_t pid = -1;
  int release = -1;  // the test's end: closed, the run ends in order
  std::string folder;

  bool start() {
    int report[2], hold[2];
    if (pipe(report) != 0) return false;
    if (pipe(hold) != 0) return false;
    xer.flush();  // else the child's copy of what is buffered could reach the log twice
    pid = fork();
    if (pid == 0) {
      close(report[0]);
      close(hold[1]);
      std::string made;
      if (PLAT_system_folder(folder_temp, made) != 0) made.clear();
      made += "\n";
      (void)!write(report[1], made.data(), made.size());
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      PLAT_remove_temp_folder();
      _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    release = hold[1];
    char c;
    while (read(report[0], &c, 1) == 1 && c != '\n') folder += c;
    close(report[0]);
    return pid > 0 && !folder.empty();
  }
  // The exit status, once ended.
  int end(bool kill_it) {
    if (pid <= 0) return -1;
    if (kill_it) kill(pid, SIGKILL);
    if (release >= 0) close(release);
    release = -1;
    int status = -1;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  ~other_run() { end(true); }
};

// write_file, with the folders on the way made first.
void put_file(const std::string& path, const std::string& bytes) {
  run_command("mkdir -p \"$(dirname '" + path + "')\"");
  write_file(path, bytes);
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

class TempFolders : public testing_support::TempFolderTest {
 protected:
  TempFolders() : TempFolderTest("folders", with_log) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    g_folders.reset();
    const char* was = getenv("TMPDIR");
    had_tmpdir_ = was != nullptr;
    if (was) tmpdir_ = was;
    tmp = dir + "tmp/";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    setenv("TMPDIR", tmp.c_str(), 1);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd_ = here;
  }
  void TearDown() override {
    g_folders.reset();
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    if (had_tmpdir_)
      setenv("TMPDIR", tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    TempFolderTest::TearDown();
  }
  std::string tmp;  // TMPDIR for the runs

  // A relative TMPDIR that names a folder from where the test stands (in
  // dir), as it would from the program's own folder.
  std::string relative_tmpdir() {
    const std::string name = "reltmp";
    EXPECT_EQ(mkdir((dir + name).c_str(), 0700), 0);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    return name;
  }

 private:
  bool had_tmpdir_ = false;
  std::string tmpdir_;
  std::string cwd_;
};

// A killed run's folder goes, with its partial downloads, at the next run's
// start; a live run's stays until that run ends in order; folders of the
// name without our lock file, links and files of the name stay untouched.
TEST_F(TempFolders, ANewRunRemovesTheFoldersOfKilledRunsOnly) {
  other_run killed, live;
  ASSERT_TRUE(killed.start());
  ASSERT_TRUE(live.start());
  ASSERT_EQ(killed.folder.compare(0, tmp.size() + 8, tmp + "nimbrel-"), 0) << killed.folder;
  write_file(killed.folder + "part-3.zip", "half an archive");
  ASSERT_EQ(mkdir((killed.folder + "sub").c_str(), 0700), 0);
  put_file(dir + "outside/kept.txt", "kept");
  ASSERT_EQ(symlink((dir + "outside").c_str(), (killed.folder + "sub/out").c_str()), 0);
  ASSERT_EQ(symlink((dir + "outside/kept.txt").c_str(), (killed.folder + "to_kept").c_str()), 0);
  write_file(live.folder + "part-1.zip", "downloading");
  const int killed_status = killed.end(true);
  EXPECT_TRUE(WIFSIGNALED(killed_status) && WTERMSIG(killed_status) == SIGKILL);
  ASSERT_TRUE(exists(killed.folder));

  // Not ours, or not wholly ours: another program's folder of the name, a
  // link to a folder outside, a file, and a folder whose lock file is a
  // link to the killed run's.
  put_file(tmp + "nimbrel-abcdef/notes.txt", "someone else's");
  put_file(dir + "outside/folder/data.txt", "data");
  ASSERT_EQ(symlink((dir + "outside/folder").c_str(), (tmp + "nimbrel-xyz").c_str()), 0);
  write_file(tmp + "nimbrel-file", "a file");
  write_file(dir + "lock", "");
  put_file(tmp + "nimbrel-linked/data.txt", "data");
  ASSERT_EQ(symlink((dir + "lock").c_str(), (tmp + "nimbrel-linked/.nimbrel-run.lock").c_str()), 0);
  auto others_now = [&] {
    return run_command("cd '" + tmp + "' && find nimbrel-abcdef nimbrel-xyz nimbrel-file " +
                       "nimbrel-linked -printf '%p %y %s %l\\n' | sort");
  };
  auto outside_now = [&] {
    return run_command("cd '" + dir + "outside' && find . -printf '%p %y %s\\n' | sort");
  };
  const std::string others = others_now(), outside = outside_now();

  std::string own;
  ASSERT_EQ(PLAT_system_folder(folder_temp, own), 0);
  EXPECT_TRUE(exists(own));
  EXPECT_FALSE(exists(killed.folder)) << "the killed run's folder stayed";
  const std::string removed = "Removing the temporary folder " + killed.folder +
                              ", left by a run that ended without removing it (result=0).\n";
  EXPECT_NE(log().find(removed), std::string::npos) << log();
  EXPECT_EQ(read_file(live.folder + "part-1.zip"), "downloading") << "a live run's folder went";
  EXPECT_EQ(others_now(), others);
  EXPECT_EQ(outside_now(), outside);

  // Ended in order: its folder goes with it, and the next sweep has nothing
  // of it to take.
  EXPECT_EQ(live.end(false), 0);
  EXPECT_FALSE(exists(live.folder));
  g_folders.reset();
  EXPECT_FALSE(exists(own));
  ASSERT_EQ(PLAT_system_folder(folder_temp, own), 0);
  EXPECT_EQ(run_command("cd '" + tmp + "' && ls -A | grep -c ."), "5\n")
      << run_command("ls -A '" + tmp + "'");
}

namespace {

// A TMPDIR the run's folder cannot go in is passed over for /tmp, and the
// log says why: a relative one (it would resolve from wherever the program
// stands, its own folder), one that does not exist, and one on a read-only
// disk (which stops root too). Nothing is made in it.
TEST_F(TempFolders, AnUnusableTmpdirIsPassedOverForTmp) {
  struct tmpdir_case {
    std::string tmpdir;
    std::string why;
  };
  std::vector<tmpdir_case> cases = {
      {relative_tmpdir(), "not an absolute path"},
      {dir + "missing", "No such file or directory"},
  };
  testing_support::small_disk disk(dir + "ro", "64k");
  const bool read_only = disk.mounted() && disk.make_read_only();
  if (read_only) cases.push_back({dir + "ro", "Read-only file system"});
  for (const tmpdir_case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    g_folders.reset();
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    const size_t from = log().size();
    std::string own;
    ASSERT_EQ(PLAT_system_folder(folder_temp, own), 0);
    EXPECT_EQ(own.compare(0, 13, "/tmp/nimbrel-"), 0) << own;
    EXPECT_TRUE(exists(own + ".nimbrel-run.lock"));
    EXPECT_NE(log().find("Not making the temporary folder in TMPDIR=" + c.tmpdir + ": " + c.why +
                             "; making it in /tmp/ instead.\n",
                         from),
              std::string::npos)
        << log().substr(from);
    g_folders.reset();
    EXPECT_FALSE(exists(own));
  }
  EXPECT_EQ(run_command("find '" + dir + "reltmp' '" + dir + "ro' -mindepth 1 | wc -l"), "0\n");
  EXPECT_FALSE(exists(dir + "missing"));
  if (!read_only) GTEST_SKIP() << "the read-only disk: " << disk.why_not();
}

// With no folder to be had in the fallback either, the run has none: the
// fallback's error comes back and the log says where and why.
TEST_F(TempFolders, NoTemporaryFolderAtAllIsTheFallbacksError) {
  setenv("TMPDIR", relative_tmpdir().c_str(), 1);
  g_folders.temp_fallback = dir + "none/";
  std::string own;
  EXPECT_EQ(PLAT_system_folder(folder_temp, own), ENOENT) << own;
  EXPECT_EQ(g_folders.temp_folder, "");
  EXPECT_NE(log().find("No temporary folder could be made in " + dir +
                       "none/: No such file or directory.\n"),
            std::string::npos)
      << log();
  EXPECT_EQ(run_command("find '" + dir + "reltmp' -mindepth 1 | wc -l"), "0\n");
}

}  // namespace
