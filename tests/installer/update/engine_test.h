// The engine's test fixture: install sets made by a test script
// (make_mirror.py) and served by nginx on loopback, the questions answered
// in turn, a gate that holds the workers, and the checks of a tree. For the
// engine's test programs, each one file that includes it once.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/globals.h"
#include "core/threads/threads.h"
#include "installer/update/decisions.h"
#include "installer/update/folders.h"
#include "installer/update/hooks.h"
#include "installer/update/install.h"
#include "installer/update/manifest.h"
#include "installer/update/transfer.h"
#include "installer/update/unpack.h"
#include "tests/installer/update/engine_fixture.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

// [SECTION] Install sets

// One file of a set, as the script makes it: a text, pseudo-random bytes or
// a link, with the manifest fields the tests vary.
struct set_file {
  std::string path;
  std::string text;  // the bytes, unless size is given
  size_t size = 0;
  int seed = 1;
  std::string link;  // a link with this text instead
  int mode = 0644;
  int platform = 0;
  std::vector<std::string> older;  // texts of the history's older lines
  bool gone = false;
  std::vector<std::pair<std::string, std::string>> entries;  // a hand-made archive

  set_file(std::string p, std::string t) : path(std::move(p)), text(std::move(t)) {}
  set_file& noise(size_t bytes, int s) {
    size = bytes;
    seed = s;
    return *this;
  }
  set_file& as_link(std::string to) {
    link = std::move(to);
    return *this;
  }
  set_file& with_mode(int m) {
    mode = m;
    return *this;
  }
  set_file& on(int p) {
    platform = p;
    return *this;
  }
  set_file& after(std::vector<std::string> texts) {
    older = std::move(texts);
    return *this;
  }
  set_file& now_gone() {
    gone = true;
    return *this;
  }
  set_file& holding(std::vector<std::pair<std::string, std::string>> e) {
    entries = std::move(e);
    return *this;
  }
};

set_file noise(const std::string& path, size_t bytes, int seed) {
  return set_file(path, "").noise(bytes, seed);
}
[[maybe_unused]] set_file link(const std::string& path, const std::string& to) {
  return set_file(path, "").as_link(to);
}

// Holds every worker of the pool on a call of its own until opened, so that
// the test, not the machine's load, decides when the archives handed over
// begin to unpack. The calls queue ahead of any job handed over after it, and
// no worker is free for a job until it opens (at the latest when it goes).
class worker_gate {
 public:
  // longest: the gate opens by itself after that long at the latest.
  explicit worker_gate(std::chrono::seconds longest = std::chrono::seconds(90))
      : opens_at_(std::chrono::steady_clock::now() + longest) {
    for (int k = 0; k < THREAD_worker_count(); ++k) calls_.push_back(THREAD_run_async(hold, this));
  }
  ~worker_gate() { open(); }
  worker_gate(const worker_gate&) = delete;
  worker_gate& operator=(const worker_gate&) = delete;

  void open() {
    open_.store(true);
    THREAD_finish_calls(&calls_);
  }

 private:
  static void* hold(void* arg) {
    const auto* gate = static_cast<const worker_gate*>(arg);
    // A test that never opens it fails on its own; the pool is not held
    // past that.
    while (!gate->open_.load() && std::chrono::steady_clock::now() < gate->opens_at_) UTL_sleep(1);
    return nullptr;
  }

  const std::chrono::steady_clock::time_point opens_at_;
  std::atomic<bool> open_{false};
  std::vector<THREAD_call*> calls_;
};

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// The answers the user gives to the questions of one test, in turn (keep
// once they run out), and the places asked about.
struct question_log {
  std::deque<select_answer> answers;
  std::vector<std::string> asked;
};
question_log g_questions;

select_answer answer_in_turn(const std::string& local_path, int) {
  g_questions.asked.push_back(local_path);
  if (g_questions.answers.empty()) return answer_keep;
  const select_answer a = g_questions.answers.front();
  g_questions.answers.pop_front();
  return a;
}

class Engine : public testing_support::TempFolderTest {
 protected:
  Engine() : TempFolderTest("engine", with_log) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    // As the program runs: archives are unpacked on the worker pool.
    THREAD_init();
    THREAD_make_workers();
    mkdir((dir + "tmp/").c_str(), 0700);
    run_command("mkdir -p '" + dir + "root/Nimbrel/'");
    engine_tests::engine_defaults(in, dir + "root/Nimbrel/", dir + "tmp/");
    stg.log_actions = 1;
  }

  void TearDown() override {
    reset_streams(in);
    THREAD_shutdown();
    g_questions = question_log();
    mirrors_.clear();
    umount2((dir + "disk").c_str(), MNT_DETACH);  // a failing case's small disk, if any
    TempFolderTest::TearDown();
  }

  // Writes the set into dir + "<mirror>/www/<folder>" and its manifest into
  // dir + "directory.txt", through the test script.
  void make_set(const std::vector<set_file>& files, const std::string& mirror = "m1",
                const std::string& folder = "v1") {
    std::string plan = "{\"set\": " + json_string(dir + mirror + "/www/" + folder) +
                       ", \"manifest\": " + json_string(dir + "directory.txt") +
                       ", \"expect\": " + json_string(dir + "expect") + ", \"files\": [";
    for (size_t i = 0; i < files.size(); ++i) {
      const set_file& f = files[i];
      plan += std::string(i ? ", " : "") + "{\"path\": " + json_string(f.path);
      if (!f.link.empty())
        plan += ", \"link\": " + json_string(f.link);
      else if (f.size)
        plan += ", \"size\": " + std::to_string(f.size) + ", \"seed\": " + std::to_string(f.seed);
      else
        plan += ", \"text\": " + json_string(f.text);
      plan += ", \"mode\": " + std::to_string(f.mode) +
              ", \"platform\": " + std::to_string(f.platform) +
              ", \"gone\": " + (f.gone ? "true" : "false");
      plan += ", \"older\": [";
      for (size_t k = 0; k < f.older.size(); ++k)
        plan += std::string(k ? ", " : "") + json_string(f.older[k]);
      plan += "]";
      if (!f.entries.empty()) {
        plan += ", \"entries\": [";
        for (size_t k = 0; k < f.entries.size(); ++k)
          plan += std::string(k ? ", " : "") + "[" + json_string(f.entries[k].first) + ", " +
                  json_string(f.entries[k].second) + "]";
        plan += "]";
      }
      plan += "}";
    }
    plan += "]}";
    write_file(dir + "plan.json", plan);
    int status = 0;
    std::string out =
        run_command("python3 '" + std::string(NIMBREL_SOURCE_DIR) +
                        "/tests/installer/update/make_mirror.py' '" + dir + "plan.json' 2>&1",
                    &status);
    ASSERT_EQ(status, 0) << out;
  }

  // nginx serving dir + "<mirror>/www/" on the address, as mirror `index`
  // of the install (the fixture's when none is given) whose version folder
  // is `folder` ("/v1/", "/slow/v1/").
  void serve(int index, const std::string& mirror, const std::string& addr,
             const std::string& folder = "/v1/", const std::string& rate = "64k",
             install_state* to = nullptr) {
    install_state& target = to ? *to : in;
    const std::string root = dir + mirror + "/";
    mirrors_.push_back(std::make_unique<net_peers::Peer>(
        net_peers::nginx_argv(root, addr, rate, 80, true), addr, 80, root + "nginx.out"));
    ASSERT_TRUE(mirrors_.back()->ready()) << mirrors_.back()->failure();
    target.server_name[index] = addr;
    target.server_path[index] = folder;
    target.stg.server_count = std::max(target.stg.server_count, index + 1);
  }
  void stop_mirror(size_t k) { mirrors_[k].reset(); }
  // Without workers every archive is unpacked as it is handed over, and
  // with one stream they are handed over in the manifest's order: the test
  // decides which file is placed first.
  static void workers(bool on) {
    THREAD_shutdown();
    if (!on) return;
    THREAD_init();
    THREAD_make_workers();
  }
  // Twelve random files of `bytes` on addr, fetched by four streams for
  // workers with room for one job at a time; returns the set.
  std::vector<set_file> serve_for_one_job(const std::string& addr, size_t bytes, int seed) {
    std::vector<set_file> files;
    for (int i = 0; i < 12; ++i)
      files.push_back(noise("All/f" + std::to_string(i), bytes, seed + i));
    make_set(files);
    serve(0, "m1", addr);
    in.unpacks_out_limit = 1;
    stg.stream_count = 4;
    return files;
  }
  // An install; when held, its workers are held on a gate until two jobs
  // are out (or a stream waits for room), so that they run side by side.
  void install_with_jobs_out(bool held) {
    std::unique_ptr<worker_gate> gate;
    size_t most_out = 0;
    install(60, [&] {
      if (held && !gate && unpack_pending(in) == 0) gate = std::make_unique<worker_gate>();
      most_out = std::max(most_out, unpack_pending(in));
      if (unpack_pending(in) >= 2 || a_stream_holds_an_archive()) gate.reset();
    });
    gate.reset();
    if (held) {
      EXPECT_GE(most_out, 2u);
    }
  }
  bool a_stream_holds_an_archive() const {
    for (int s = 0; s < kStreams; ++s)
      if (in.archive_held[s]) return true;
    return false;
  }
  // What the mirror's nginx logged for each request of path, in order:
  // "status body-bytes-sent".
  std::vector<std::string> served(const std::string& mirror, const std::string& path) {
    std::vector<std::string> out;
    std::istringstream lines(read_file(dir + mirror + "/access.log"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(path + " ", 0) == 0) out.push_back(line.substr(path.size() + 1));
    return out;
  }

  // What the frame does at INSTALL with the set's manifest, then frames
  // until the install ends.
  int install(double seconds = 60, const std::function<void()>& observe = nullptr) {
    return engine_tests::install_frames(in, dir + "directory.txt", seconds, observe);
  }

  // md5sum over the installed tree against what the script expects (in
  // expect.md5 and expect.links, or the files of another name), and every
  // link's text.
  void expect_tree(const std::string& dest, const std::string& expect = "expect") {
    int status = 0;
    // A set of links only has no sums to check.
    std::string out = run_command("cd '" + dest + "' && ! test -s '" + dir + expect +
                                      ".md5' || md5sum -c --quiet '" + dir + expect + ".md5' 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream links(read_file(dir + expect + ".links"));
    for (std::string line; std::getline(links, line);) {
      size_t tab = line.find('\t');
      char text[4096];
      ssize_t n = readlink((dest + line.substr(0, tab)).c_str(), text, sizeof text);
      EXPECT_EQ(n >= 0 ? std::string(text, size_t(n)) : "(not a link)", line.substr(tab + 1))
          << line;
    }
  }

  static int mode_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }
  static bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  std::vector<std::unique_ptr<net_peers::Peer>> mirrors_;
  // The install under test, reporting through the program's block.
  install_state in{stg};
};

// An engine whose destination (or a folder of it) lies on a disk the case
// makes, asked questions in turn.
class EngineOnADisk : public Engine {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Engine::SetUp());
    g_engine_hooks.select_alert = answer_in_turn;
  }
  void TearDown() override {
    // The workers let go of the disk before it goes, whatever the case
    // came to.
    reset_streams(in);
    THREAD_shutdown();
    drop_disk();
    Engine::TearDown();
  }
  virtual void drop_disk() = 0;

  // Reads the set's manifest again against the destination, as the next run
  // of the installer would: what it would fetch and delete.
  void next_run_finds(int* fetch, int* remove) {
    EXPECT_EQ(read_directory(in, dir + "directory.txt", "t"), dir_read) << in.manifest_problem;
    *fetch = stg.fetch_req;
    *remove = stg.delete_req;
  }
};

// How many alerts the shell showed: it logs a memory report with each.
[[maybe_unused]] size_t alerts_shown(const std::string& text) {
  size_t count = 0;
  const std::string mark = "This is the dump_mem_stats call from";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
  return count;
}

// Every link beneath dest that leads out of it once every link on its way
// is followed, one a line.
[[maybe_unused]] std::string links_leading_out(const std::string& dest) {
  return run_command("cd '" + dest + "' && d=\"$(pwd -P)/\" && find . -type l | " +
                     "while read -r l; do case \"$(realpath -m \"$l\")/\" in \"$d\"*) ;; " +
                     "*) echo \"$l\";; esac; done");
}

// Every entry beneath a folder with its kind, mode, size, modification time
// and link text: what an install must leave alone outside its destination.
[[maybe_unused]] std::string tree_snapshot(const std::string& folder) {
  return run_command("cd '" + folder + "' && find . -printf '%p %y %m %s %T@ %l\\n' | sort");
}

}  // namespace
