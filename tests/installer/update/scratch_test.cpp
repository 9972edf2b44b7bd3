// The scratch folders a run unpacks in, after the run was killed: real runs
// of the engine in child processes, one killed and one left alive, beside
// the leftovers a kill inside a job leaves and folders of the user's under
// the same names; then a complete install from a local source folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/globals.h"
#include "core/threads/threads.h"
#include "installer/update/install.h"
#include "installer/update/places.h"
#include "installer/update/transfer.h"
#include "installer/update/unpack.h"
#include "tests/installer/update/engine_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

namespace {

const std::string kStem = ".nimbrel-unpacking";

// A run of the engine in a child process, stopped between two files of its
// install while its unpacking lives: it said the token of the record of its
// scratch folders ("" when it made none) and waits for its pipe to close,
// then ends without tidying anything.
struct stopped_run {
  pid_t pid = -1;
  int hold = -1;  // closing it lets the run end
  std::string token;
};

class ScratchSweep : public testing_support::TempFolderTest {
 protected:
  ScratchSweep() : TempFolderTest("scratch", with_log) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    // No workers: every archive is unpacked as it is handed over, so that a
    // run stopped between two frames has no job out, and a child process
    // forked from this one runs the engine whole.
    THREAD_init();
    mkdir((dir + "tmp/").c_str(), 0700);
    run_command("mkdir -p '" + dir + "root/Nimbrel/'");
    engine_tests::engine_defaults(in, dir + "root/Nimbrel/", dir + "tmp/");
    in.is_net = 0;
    in.is_dvd = 1;  // the source folder's archives stay for the next run
    dvd_path = dir + "set/";
    dest = in.dest_dir_path;
  }

  void TearDown() override {
    for (stopped_run& run : runs_) end_run(run);
    reset_streams(in);
    dvd_path.clear();
    THREAD_shutdown();
    TempFolderTest::TearDown();
  }

  // A set of text files "All/<path>" from the test script, with its
  // manifest.
  void make_set(const std::vector<std::string>& paths) {
    std::string plan = "{\"set\": \"" + dir + "set/v1\", \"manifest\": \"" + dir +
                       "directory.txt\", \"expect\": \"" + dir + "expect\", \"files\": [";
    for (size_t i = 0; i < paths.size(); ++i)
      plan += std::string(i ? ", " : "") + "{\"path\": \"All/" + paths[i] + "\", \"text\": \"" +
              paths[i] + "\"}";
    write_file(dir + "plan.json", plan + "]}");
    int status = 0;
    const std::string out =
        run_command("python3 '" + std::string(NIMBREL_SOURCE_DIR) +
                        "/tests/installer/update/make_mirror.py' '" + dir + "plan.json' 2>&1",
                    &status);
    ASSERT_EQ(status, 0) << out;
  }

  // The names in the folder that start with the scratch folders' stem,
  // folders ending in "/".
  std::set<std::string> stem_names(const std::string& folder) {
    std::set<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat st;
      if (name.compare(0, kStem.size(), kStem) == 0 && lstat((folder + name).c_str(), &st) == 0)
        names.insert(name + (S_ISDIR(st.st_mode) ? "/" : ""));
    }
    closedir(d);
    return names;
  }

  // The child's side of a stopped run: never returns.
  [[noreturn]] void run_in_child(int report, int hold) {
    const std::set<std::string> before = stem_names(dest);
    std::string token;
    if (engine_tests::start_install(in, dir + "directory.txt"))
      while (in.stg.install_phase == phase_installing && token.empty()) {
        xtim.xtim_update();
        install_frame_step(in, 0);
        for (const std::string& name : stem_names(dest))
          if (!before.count(name) && name.back() != '/') token = name.substr(kStem.size() + 1);
      }
    if (in.stg.install_phase != phase_installing) token.clear();  // it ended: nothing to stop
    token += "\n";
    if (write(report, token.data(), token.size()) < 0) _exit(2);
    char c;
    while (read(hold, &c, 1) > 0) {
    }
    _exit(0);
  }

  // Starts a run in a child process and waits until it has stopped.
  stopped_run start_stopped_run() {
    int report[2], hold[2];
    stopped_run run;
    if (pipe(report) != 0) return run;
    if (pipe(hold) != 0) {
      close(report[0]);
      close(report[1]);
      return run;
    }
    run.pid = fork();
    if (run.pid == 0) {
      close(report[0]);
      close(hold[1]);
      run_in_child(report[1], hold[0]);
    }
    close(report[1]);
    close(hold[0]);
    run.hold = hold[1];
    char c;
    while (read(report[0], &c, 1) == 1 && c != '\n') run.token += c;
    close(report[0]);
    runs_.push_back(run);
    return run;
  }

  // Kills the run (it ends where it stopped, as on a crash) or lets it end.
  void end_run(stopped_run& run, bool kill_it = false) {
    if (run.pid <= 0) return;
    if (kill_it) kill(run.pid, SIGKILL);
    close(run.hold);
    waitpid(run.pid, nullptr, 0);
    run.pid = -1;
    for (stopped_run& r : runs_)
      if (r.hold == run.hold) r.pid = -1;
  }

  static bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  std::string tree_of(const std::string& folder) {
    return run_command("cd '" + folder + "' && find . -printf '%p %y %s\\n' | sort");
  }

  install_state in{stg};
  std::string dest;

 private:
  std::vector<stopped_run> runs_;
};

// A run killed while it unpacks leaves scratch folders of its token in any
// state a job passes through: just made, a note cut short, the file half
// unpacked, a link; one killed sooner leaves its record only, maybe cut
// short. The next complete run removes them and the records, and nothing
// else: not a folder of a live run, not one of the user's under
// the stem without a record of its token (nor one beside a file of the
// record's name that is the user's), and not a leftover that holds a
// folder, which no job makes.
TEST_F(ScratchSweep, AKilledRunsLeftoversGoAndOnlyThey) {
  ASSERT_NO_FATAL_FAILURE(make_set({"a.txt", "b.txt", "c.txt", "sub/d.txt", "sub/e.txt"}));
  stopped_run live = start_stopped_run();
  EXPECT_NE(live.token, "") << "the live run made no record of its scratch folders";
  // What the rest of the test looks at, whatever the run said.
  const std::string alive = live.token.empty() ? "a11e00000000" : live.token;
  const std::string users = "0123456789ab";
  const std::string head = "Unpacked here by the Nimbrel installer:\n";
  // A run killed while the live one works beside it could not have started
  // there: its record as a kill leaves it, whole and unlocked.
  const std::string dead = "dead00000000";
  write_file(dest + kStem + "-" + dead,
             "A run of the Nimbrel installer unpacks here while it holds this file locked.\n");

  write_file(dir + "outside.txt", "the user's, outside the installation");
  auto folder = [](const std::string& path) { mkdir(path.c_str(), 0755); };
  // The killed run's, as a kill inside a job leaves them.
  const std::string d0 = dest + kStem + "-" + dead + "-0/";  // the file half unpacked, no note
  folder(d0);
  write_file(d0 + "a.txt", "a");
  const std::string d1 = dest + "sub/" + kStem + "-" + dead + "-1/";  // the note cut short
  folder(d1);
  write_file(d1 + kStem, head.substr(0, 9));
  write_file(d1 + "d.txt", "d.txt");
  write_file(d1 + "._d.txt", "fork");
  const std::string d2 = dest + "sub/" + kStem + "-" + dead + "-1-1/";  // just made
  folder(d2);
  const std::string d3 = dest + kStem + "-" + dead + "-2/";  // a link unpacked
  folder(d3);
  ASSERT_EQ(symlink((dir + "outside.txt").c_str(), (d3 + "b.txt").c_str()), 0);
  // Under the killed run's token, a folder holding a folder: no job's.
  const std::string d4 = dest + "sub/" + kStem + "-" + dead + "-3/";
  folder(d4);
  folder(d4 + "deeper/");
  write_file(d4 + "deeper/mine.txt", "mine");
  // Records of runs killed while they made them, ended: empty, and the
  // head line cut short.
  const std::string empty_record = kStem + "-e0e0e0e0e0e0", cut_record = kStem + "-c0c0c0c0c0c0";
  write_file(dest + empty_record, "");
  write_file(dest + cut_record, "A run of the Nim");
  // The live run's, whole: it is still at work there.
  const std::string l0 = dest + kStem + "-" + alive + "-0/";
  folder(l0);
  write_file(l0 + kStem, head + "a.txt");
  write_file(l0 + "a.txt", "a.txt");
  // The user's: a file of a record's name that is not one, a folder
  // without a note and one with a note cut short, under that token.
  write_file(dest + kStem + "-" + users, "mine");
  const std::string u0 = dest + kStem + "-" + users + "-0/";
  folder(u0);
  write_file(u0 + "mine.txt", "mine");
  const std::string u1 = dest + "sub/" + kStem + "-" + users + "-1/";
  folder(u1);
  write_file(u1 + kStem, head.substr(0, 9));
  write_file(u1 + "d.txt", "mine");
  // Under the killed run's token too, what no job would put there: a file
  // the manifest does not name in that folder, beside a note whole or none.
  const std::string d5 = dest + kStem + "-" + dead + "-4/";
  folder(d5);
  write_file(d5 + "notes.txt", "mine");
  const std::string d6 = dest + "sub/" + kStem + "-" + dead + "-5/";
  folder(d6);
  write_file(d6 + kStem, head + "d.txt");
  write_file(d6 + "d.txt", "d.txt");
  write_file(d6 + "a.txt", "mine");  // the manifest's a.txt lies in the top folder
  const std::string kept_before = tree_of(d4) + tree_of(d5) + tree_of(d6) + tree_of(l0) +
                                  tree_of(u0) + tree_of(u1);
  const std::string all_before = tree_of(dest);

  const auto alerts_said = [&] {
    const std::string text = log();
    size_t n = 0;
    for (size_t at = text.find("Another installer is installing"); at != std::string::npos;
         at = text.find("Another installer is installing", at + 1))
      ++n;
    return n;
  };
  // The idle screen sees the live run at work: what it read there is not
  // to be installed from, and it says no more than a line of the log.
  stg.dir_state = dir_read;  // as the screen's reading left it
  EXPECT_FALSE(install_reading_stands(in, false));
  EXPECT_TRUE(in.other_run_met);
  EXPECT_EQ(alerts_said(), 0u);
  EXPECT_EQ(stg.dir_state, dir_read) << "not read again while the other run is at work";
  EXPECT_NE(log().find("Another installer is at work in " + dest +
                       ": what was read there is read again once it has ended."),
            std::string::npos);

  // With the live run at work in the destination, an install there does
  // not start: one alert, and nothing of the destination changed.
  engine_tests::install_frames(in, dir + "directory.txt");
  EXPECT_EQ(stg.install_phase, phase_idle);
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 0);
  EXPECT_NE(log().find("Another installer is installing or updating Nimbrel in this folder."),
            std::string::npos);
  EXPECT_EQ(tree_of(dest), all_before);

  // The sweep itself, beside the live run: the killed run's leftovers go.
  places_build(in);
  unpack_sweep_leftovers(in);
  std::set<std::string> top = {kStem + "-" + alive + "-0/", kStem + "-" + dead + "-4/",
                               kStem + "-" + users, kStem + "-" + users + "-0/"};
  if (!live.token.empty()) top.insert(kStem + "-" + live.token);  // its record, still held
  const std::set<std::string> sub = {kStem + "-" + dead + "-3/", kStem + "-" + dead + "-5/",
                                     kStem + "-" + users + "-1/"};
  EXPECT_EQ(stem_names(dest), top);
  EXPECT_EQ(stem_names(dest + "sub/"), sub);
  EXPECT_EQ(tree_of(d4) + tree_of(d5) + tree_of(d6) + tree_of(l0) + tree_of(u0) + tree_of(u1),
            kept_before);
  EXPECT_EQ(read_file(dest + kStem + "-" + users), "mine");
  EXPECT_EQ(read_file(dir + "outside.txt"), "the user's, outside the installation");
  const std::string said = log();
  EXPECT_NE(said.find("Removed " + d1 + ": an earlier run was unpacking there.\n"),
            std::string::npos);
  EXPECT_NE(said.find("Removed " + dest + kStem + "-" + dead +
                      ": the record of an earlier run that was unpacking.\n"),
            std::string::npos);

  // What was read of the destination waits for that run to end: INSTALL
  // meanwhile only says so again, and makes nothing.
  EXPECT_TRUE(in.other_run_met);
  EXPECT_FALSE(install_reading_stands(in, false));
  EXPECT_EQ(alerts_said(), 1u);
  EXPECT_FALSE(install_reading_stands(in, true));
  EXPECT_EQ(alerts_said(), 2u);
  EXPECT_EQ(stg.dir_state, dir_read) << "not read again while the other run is at work";

  // Once the live run has ended (having renamed the folder, as a whole
  // install does), the manifest is read again against what it left, before
  // INSTALL can go on: the folder it renamed is not made anew from the
  // reading made before.
  const std::string renamed = dir + "renamed/";
  ASSERT_EQ(rename(dest.c_str(), renamed.c_str()), 0);
  end_run(live);
  EXPECT_FALSE(install_reading_stands(in, false));
  EXPECT_EQ(stg.dir_state, dir_fetched);
  EXPECT_FALSE(exists(dest));
  EXPECT_NE(log().find("has ended: reading the manifest again against what it left."),
            std::string::npos);
  EXPECT_TRUE(install_reading_stands(in, true));
  EXPECT_EQ(alerts_said(), 2u);
  ASSERT_EQ(rename(renamed.c_str(), dest.c_str()), 0);

  // The install then goes through.
  engine_tests::install_frames(in, dir + "directory.txt");
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 1);
}

// The run's scratch folder of a folder, shared by its jobs, as a stopped run
// leaves it: the note of a run's folder, files under jobs' names (one half
// unpacked). Of a run whose record shows it ended, and of one without a
// record (a file system that keeps no locks), it goes; under a token without
// a record, anything else in it that no job puts there (a file of the
// user's, a folder, a name that is no job's) or a note that is not whole
// keeps it whole.
TEST_F(ScratchSweep, ARunsFolderScratchLeftByAStoppedRunGoesAndNothingElse) {
  ASSERT_NO_FATAL_FAILURE(make_set({"a.txt", "sub/d.txt", "sub/e.txt"}));
  stopped_run killed = start_stopped_run();
  end_run(killed, true);
  const std::string dead = killed.token.empty() ? "dead00000000" : killed.token;
  const std::string note =
      "Unpacked here by the Nimbrel installer, each file under the name of the job that placed "
      "it.\n";
  const struct {
    const char* name;  // in sub/, after the stem and "-"
    const char* token;  // "" the dead run's; else one without a record
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
    bool goes;
  } cases[] = {
      {"-0", "", {{kStem, note}, {"job-0", "half"}}, true},
      {"-0", "0123456789ab", {{kStem, note}, {"job-3", "half"}, {"job-12", "whole"}}, true},
      {"-1", "0123456789ab", {{kStem, note}}, true},
      {"-2", "0123456789ab", {{kStem, note}, {"job-1", "a"}, {"mine.txt", "mine"}}, false},
      {"-3", "0123456789ab", {{kStem, note}, {"job-x", "mine"}}, false},
      {"-4", "0123456789ab", {{kStem, note}, {"job-2/", ""}}, false},
      {"-5", "0123456789ab", {{kStem, note.substr(0, 20)}, {"job-1", "a"}}, false},
  };
  std::set<std::string> kept;
  std::string kept_before;
  for (const auto& c : cases) {
    const std::string name = kStem + "-" + (*c.token ? c.token : dead) + c.name + "/";
    const std::string path = dest + "sub/" + name;
    run_command("mkdir -p '" + path + "'");
    for (const auto& f : c.files)
      if (f.first.back() == '/')
        mkdir((path + f.first).c_str(), 0755);
      else
        write_file(path + f.first, f.second);
    if (!c.goes) {
      kept.insert(name);
      kept_before += tree_of(path);
    }
  }

  engine_tests::install_frames(in, dir + "directory.txt");
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 1);
  EXPECT_EQ(stem_names(dest + "sub/"), kept);
  std::string kept_after;
  for (const std::string& name : kept) kept_after += tree_of(dest + "sub/" + name);
  EXPECT_EQ(kept_after, kept_before);
  EXPECT_NE(log().find("Removed " + dest + "sub/" + kStem + "-0123456789ab-1/"), std::string::npos);
}

}  // namespace
