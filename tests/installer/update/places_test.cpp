// What the engine knows of each place of the destination, and how it judges
// it: the line that wins it on this platform, what the examination saw there
// and what the run put there, compared by content wherever the identity
// differs. Driven as in the engine's other tests (engine_test.h), from a
// mirror with and without workers and from a disc.
//
// Contents
//   [SECTION] The fixture
//   [SECTION] The lines of a place
//   [SECTION] Metadata is not content
//   [SECTION] Copies changed after they were judged
//   [SECTION] The user's links
//   [SECTION] Runs stopped and run again
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/installer/update/engine_test.h"

// Loopback addresses (each case runs as its own process, beside the rest of
// the suite): 127.0.31.1-.15.
namespace {

// [SECTION] The fixture

// The sources a case runs from: one stream without workers (the
// manifest's order decides), four streams on the workers as they come, the
// same with the workers held on a gate until two jobs are out (they run side
// by side), and a disc.
enum source_kind {
  from_mirror_in_order = 0,
  from_mirror_on_workers = 1,
  from_mirror_held = 2,
  from_disc = 3
};
const int kEverySource[] = {from_mirror_in_order, from_mirror_on_workers, from_mirror_held,
                            from_disc};
const int kMirrorSources[] = {from_mirror_in_order, from_mirror_on_workers, from_mirror_held};

const char* source_name(int source) {
  static const char* const kNames[] = {"in order", "workers", "workers held", "disc"};
  return kNames[source];
}

class Places : public Engine {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Engine::SetUp());
    run_command("mkdir -p '" + dir + "m1/www'");
    dest = in.dest_dir_path;
  }
  void TearDown() override {
    dvd_path.clear();
    Engine::TearDown();
  }

  void use_source(int source) {
    source_ = source;
    const bool on_workers = source == from_mirror_on_workers || source == from_mirror_held;
    workers(on_workers);
    in.is_net = source == from_disc ? 0 : 1;
    in.is_dvd = source == from_disc ? 1 : 0;
    dvd_path = source == from_disc ? dir + "m1/www/" : "";
    stg.stream_count = on_workers ? 4 : 1;
  }
  // An install from the source; observe as install() takes it. Held, the
  // workers wait on a gate until two jobs are out (or a stream waits for
  // room, or every archive is handed over), once.
  void run(const std::function<void()>& observe = nullptr) {
    std::unique_ptr<worker_gate> gate;
    bool opened = source_ != from_mirror_held;
    install(60, [&] {
      if (observe) observe();
      if (!opened && !gate && unpack_pending(in) == 0) gate = std::make_unique<worker_gate>();
      if (gate && (unpack_pending(in) >= 2 || a_stream_holds_an_archive() || all_handed_over())) {
        gate.reset();
        opened = true;
      }
    });
  }
  // A fresh destination and the set of the release.
  void release(const std::vector<set_file>& files, bool fresh = false) {
    if (fresh) run_command("rm -rf '" + dest + "' && mkdir -p '" + dest + "'");
    run_command("rm -rf '" + dir + "m1/www/v1'");
    ASSERT_NO_FATAL_FAILURE(make_set(files));
  }
  void answers(std::deque<select_answer> given) {
    g_engine_hooks.select_alert = answer_in_turn;
    g_questions = question_log();
    g_questions.answers = std::move(given);
  }
  // The run asked nothing and ended complete, leaving nothing behind.
  void expect_complete_unasked() {
    EXPECT_EQ(g_questions.asked, std::vector<std::string>{});
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 1);
    expect_nothing_left();
  }
  // The user saves rel once more while the first question is up.
  void save_again_when_first_asked(const std::string& rel) {
    static std::string path;
    path = dest + rel;
    g_engine_hooks.select_alert = [](const std::string& local, int deleting) {
      if (g_questions.asked.empty()) write_file(path, "mine again");
      return answer_in_turn(local, deleting);
    };
  }
  // A run during which the user saves rel after the examination, before
  // anything is placed.
  void run_saving(const std::string& rel) {
    bool saved = false;
    run([&] {
      if (!saved) write_file(dest + rel, "mine");
      saved = true;
    });
  }
  void expect_nothing_left() {
    EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    EXPECT_EQ(run_command("cd '" + dest + "' && find . -name '.nimbrel-unpacking*'"), "");
  }

  bool all_handed_over() const {
    for (int s = 0; s < kStreams; ++s)
      if (in.next.stream_on[s] && in.next.stream_file[s] < static_cast<int>(in.sim_info.size()))
        return false;
    return true;
  }

  std::string dest;
  int source_ = from_mirror_in_order;
};

// [SECTION] The lines of a place

// Installed for Windows, then for Linux from a manifest with both lines of
// the place: the Linux line wins it, replaces our Windows copy unasked, and
// the run ends complete, whichever line comes first.
TEST_F(Places, APlatformChangeEndsComplete) {
  serve(0, "m1", "127.0.31.1");
  const set_file windows = set_file("Windows/Resources/x.bin", "for windows").on(2);
  const set_file linux = set_file("Linux/Resources/x.bin", "for linux").on(3);
  for (int source : kEverySource)
    for (bool windows_first : {true, false}) {
      SCOPED_TRACE(std::string(source_name(source)) +
                   (windows_first ? ", the Windows line first" : ", the Linux line first"));
      use_source(source);
      answers({});
      stg.download_os = platform_windows;
      ASSERT_NO_FATAL_FAILURE(release({windows}, true));
      install();
      ASSERT_EQ(in.next.all_done, 1);
      ASSERT_EQ(read_file(dest + "Resources/x.bin"), "for windows");

      stg.download_os = platform_linux;
      ASSERT_NO_FATAL_FAILURE(release(windows_first ? std::vector<set_file>{windows, linux}
                                                    : std::vector<set_file>{linux, windows}));
      run();
      EXPECT_EQ(read_file(dest + "Resources/x.bin"), "for linux");
      expect_complete_unasked();
    }
}

// Two lines of this platform for one place with the same bytes are one
// place: complete once those bytes stand there.
TEST_F(Places, TsanTwoLinesForOnePlaceWithTheSameBytesEndComplete) {
  serve(0, "m1", "127.0.31.2");
  const set_file all = set_file("All/x.txt", "same");
  const set_file linux = set_file("Linux/x.txt", "same").on(3);
  std::vector<set_file> between;
  for (int k = 0; k < 4; ++k) between.push_back(set_file("All/f" + std::to_string(k), "f"));
  for (int source : kEverySource)
    for (bool all_first : {true, false}) {
      SCOPED_TRACE(std::string(source_name(source)) +
                   (all_first ? ", the shared line first" : ", the Linux line first"));
      use_source(source);
      std::vector<set_file> files = {all};
      files.insert(files.end(), between.begin(), between.end());
      files.push_back(linux);
      if (!all_first) std::swap(files.front(), files.back());
      ASSERT_NO_FATAL_FAILURE(release(files, true));
      for (int again = 0; again < 2; ++again) {
        run();
        EXPECT_EQ(read_file(dest + "x.txt"), "same") << "run " << again + 1;
        EXPECT_EQ(stg.install_error, 0) << "run " << again + 1;
        EXPECT_EQ(in.next.all_done, 1) << "run " << again + 1;
      }
      expect_nothing_left();
    }
}

// A folder of many files, new and replacing older copies, beside a place
// that two lines want with the same bytes, a link to one of them and a
// folder that turns into a file: the jobs that only put a file in place of
// a file run side by side, the rest take the tree in turn, and the run ends
// the same whichever finishes first, in whichever order the manifest lists
// them.
TEST_F(Places, TsanFilesOfOneFolderPlacedSideBySideEndAsPlacedInOrder) {
  serve(0, "m1", "127.0.31.11");
  std::vector<set_file> first = {set_file("All/many/was/inner.txt", "inner")};
  std::vector<set_file> second = {set_file("All/many/was/inner.txt", "").after({"inner"}).now_gone(),
                                  set_file("All/many/was", "a file now"),
                                  set_file("All/many/same.txt", "same"),
                                  set_file("Linux/many/same.txt", "same").on(3),
                                  set_file("All/many/to_f0", "").as_link("f0.txt")};
  for (int k = 0; k < 12; ++k) {
    const std::string path = "All/many/f" + std::to_string(k) + ".txt";
    if (k % 2) first.push_back(set_file(path, "old " + std::to_string(k)));
    second.push_back(set_file(path, "new " + std::to_string(k)).after({"old " + std::to_string(k)}));
  }
  for (int source : kMirrorSources)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(source_name(source)) + (reversed ? ", reversed" : ""));
      use_source(source);
      answers({});
      ASSERT_NO_FATAL_FAILURE(release(first, true));
      install();
      ASSERT_EQ(in.next.all_done, 1);

      std::vector<set_file> files = second;
      if (reversed) std::reverse(files.begin(), files.end());
      ASSERT_NO_FATAL_FAILURE(release(files));
      run();
      expect_tree(dest);
      EXPECT_EQ(read_file(dest + "many/was"), "a file now");
      EXPECT_EQ(read_file(dest + "many/to_f0"), "new 0");
      expect_complete_unasked();
    }
}

// [SECTION] Places that change kind

// One update turns places from one kind into another: a file into a folder,
// a folder into a file, a link into a folder, a folder into a link, a file
// into a link and a link into a file. An untouched installation is updated
// with no question, whichever order the manifest lists the lines in (a
// folder's block after the blocks of the folders beneath it, as the builder
// writes it, or sorted) and whichever job ends first; a copy the user
// changed at one of those places is asked about once, as any copy of theirs.
TEST_F(Places, TsanPlacesThatChangeKindAskOnlyAboutWhatTheUserChanged) {
  serve(0, "m1", "127.0.31.12");
  const std::vector<set_file> first = {
      set_file("All/S/fd", "fd"),       set_file("All/S/df/x.txt", "df x"),
      link("All/S/ld", "t.txt"),        set_file("All/S/dl/x.txt", "dl x"),
      set_file("All/S/fl", "fl"),       link("All/S/lf", "t.txt"),
      set_file("All/S/t.txt", "target")};
  // In the builder's order: the blocks of the folders beneath S/ first.
  const std::vector<set_file> second = {set_file("All/S/fd/x.txt", "fd x"),
                                        set_file("All/S/df/x.txt", "").after({"df x"}).now_gone(),
                                        set_file("All/S/ld/x.txt", "ld x"),
                                        set_file("All/S/dl/x.txt", "").after({"dl x"}).now_gone(),
                                        set_file("All/S/fd", "").after({"fd"}).now_gone(),
                                        set_file("All/S/df", "df now"),
                                        set_file("All/S/ld", "").after({"t.txt"}).now_gone(),
                                        link("All/S/dl", "t.txt"),
                                        link("All/S/fl", "t.txt").after({"fl"}),
                                        set_file("All/S/lf", "lf now").after({"t.txt"}),
                                        set_file("All/S/t.txt", "target")};
  std::vector<set_file> sorted = second;
  std::sort(sorted.begin(), sorted.end(),
            [](const set_file& a, const set_file& b) { return a.path < b.path; });
  // Each set made once, in a folder of its own, its manifest and what to
  // expect kept under its name.
  const std::pair<std::string, const std::vector<set_file>*> sets[] = {
      {"first", &first}, {"builders", &second}, {"sorted", &sorted}};
  for (const auto& set : sets) {
    ASSERT_NO_FATAL_FAILURE(make_set(*set.second, "m1", set.first));
    run_command("cd '" + dir + "' && cp directory.txt " + set.first + ".txt && cp expect.md5 " +
                set.first + ".md5 && cp expect.links " + set.first + ".links");
  }
  auto use_set = [&](const std::string& name) {
    run_command("cp '" + dir + name + ".txt' '" + dir + "directory.txt'");
    in.server_path[0] = "/" + name + "/";
  };
  // The user's change after the first install, and the place asked about.
  const struct {
    const char* name;
    const char* command;
    const char* asked;
  } changes[] = {
      {"untouched", "true", nullptr},
      {"a file that becomes a folder", "echo mine > S/fd", "S/fd"},
      {"a folder that becomes a file", "echo mine > S/df/x.txt", "S/df/x.txt"},
      {"a link that becomes a folder", "ln -sfn x.txt S/ld", "S/ld"},
      {"a folder that becomes a link", "echo mine > S/dl/x.txt", "S/dl/x.txt"},
      {"a file that becomes a link", "echo mine > S/fl", "S/fl"},
      {"a link that becomes a file", "ln -sfn x.txt S/lf", "S/lf"},
  };
  for (const auto& change : changes)
    for (int source : kMirrorSources)
      for (bool builders_order : {true, false}) {
        // Every way of running for the untouched installation; the user's
        // changes where the jobs race each other.
        if (change.asked && source != from_mirror_held) continue;
        SCOPED_TRACE(std::string(change.name) + ", " + source_name(source) +
                     (builders_order ? ", the builder's order" : ", sorted"));
        use_source(source);
        answers({});
        run_command("rm -rf '" + dest + "' && mkdir -p '" + dest + "'");
        use_set("first");
        install();
        ASSERT_EQ(in.next.all_done, 1);
        run_command("cd '" + dest + "' && " + change.command);

        const std::string next = builders_order ? "builders" : "sorted";
        use_set(next);
        answers({answer_act});
        run();
        expect_tree(dest, next);
        EXPECT_EQ(g_questions.asked, change.asked ? std::vector<std::string>{dest + change.asked}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(stg.install_error, 0);
        EXPECT_EQ(in.next.all_done, 1);
        expect_nothing_left();
      }
}

// A release whose Linux file stands where its Windows files need a folder:
// switching an untouched installation from one system to the other and
// back, the other system's copy gives way with no question, as the
// manifest's deletions do; one the user changed is in the way and stays.
TEST_F(Places, AnotherSystemsCopyGivesWayWhereThisSystemNeedsAFolder) {
  serve(0, "m1", "127.0.31.14");
  ASSERT_NO_FATAL_FAILURE(release({set_file("Linux/plug", "linux plug").on(3),
                                   set_file("Windows/plug/p.txt", "windows p").on(2),
                                   set_file("All/other.txt", "other")},
                                  true));
  for (int source : kMirrorSources)
    for (bool changed : {false, true}) {
      SCOPED_TRACE(std::string(source_name(source)) + (changed ? ", changed" : ", untouched"));
      use_source(source);
      answers({});
      run_command("rm -rf '" + dest + "' && mkdir -p '" + dest + "'");
      stg.download_os = platform_linux;
      install();
      ASSERT_EQ(read_file(dest + "plug"), "linux plug");
      if (changed) write_file(dest + "plug", "mine");

      stg.download_os = platform_windows;
      run();
      EXPECT_EQ(g_questions.asked, std::vector<std::string>{});
      if (changed) {
        EXPECT_EQ(read_file(dest + "plug"), "mine");
        EXPECT_EQ(in.next.all_done, 0);
        continue;
      }
      EXPECT_EQ(read_file(dest + "plug/p.txt"), "windows p");
      expect_complete_unasked();

      stg.download_os = platform_linux;
      run();
      EXPECT_EQ(read_file(dest + "plug"), "linux plug");
      expect_complete_unasked();
    }
  stg.download_os = platform_linux;
}

// [SECTION] Metadata is not content

// Our own files hard-linked to each other (as a de-duplicating tool leaves
// them), and a current file touched after the examination: nothing of the
// user's is there, so nothing is asked and the run ends complete.
TEST_F(Places, AChangeOfMetadataAloneIsNoChangeOfTheFile) {
  serve(0, "m1", "127.0.31.3");
  const std::vector<set_file> first = {set_file("All/x.txt", "one"), set_file("All/y.txt", "one"),
                                       set_file("All/z.txt", "one"), set_file("All/a.txt", "a")};
  const std::vector<set_file> second = {set_file("All/x.txt", "x two").after({"one"}),
                                        set_file("All/y.txt", "y two").after({"one"}),
                                        set_file("All/z.txt", "one"), set_file("All/a.txt", "a")};
  for (int source : kEverySource) {
    SCOPED_TRACE(source_name(source));
    use_source(source);
    answers({});
    ASSERT_NO_FATAL_FAILURE(release(first, true));
    install();
    ASSERT_EQ(in.next.all_done, 1);
    run_command("cd '" + dest + "' && ln -f x.txt y.txt && ln -f x.txt z.txt");

    ASSERT_NO_FATAL_FAILURE(release(second));
    bool touched = false;
    run([&] {
      // After the examination, before anything is placed.
      if (!touched) run_command("touch -d '2001-02-03' '" + dest + "a.txt'");
      touched = true;
    });
    EXPECT_EQ(read_file(dest + "x.txt"), "x two");
    EXPECT_EQ(read_file(dest + "y.txt"), "y two");
    EXPECT_EQ(read_file(dest + "z.txt"), "one");
    expect_complete_unasked();
  }
}

// [SECTION] Copies changed after they were judged

// The user agrees to replace a copy that changed since it was judged, and
// saves it once more while the question is up: asked again, from a disc as
// from the mirror, and never complete without the file.
TEST_F(Places, ACopySavedAgainWhileAskedIsAskedAgain) {
  serve(0, "m1", "127.0.31.4");
  const struct {
    select_answer second;
    const char* left;
    int complete;
  } cases[] = {
      {answer_keep, "mine again", 1}, {answer_act, "new", 1}, {answer_cancel, "mine again", 0}};
  for (int source : kEverySource)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source_name(source)) + ", then " + c.left);
      use_source(source);
      answers({answer_act, c.second});
      save_again_when_first_asked("a.txt");
      ASSERT_NO_FATAL_FAILURE(
          release({set_file("All/a.txt", "new").after({"old"}), set_file("All/b.txt", "b")}, true));
      write_file(dest + "a.txt", "old");
      run_saving("a.txt");
      EXPECT_EQ(g_questions.asked, std::vector<std::string>(2, dest + "a.txt"));
      EXPECT_EQ(read_file(dest + "a.txt"), c.left);
      EXPECT_EQ(in.next.all_done, c.complete);
      EXPECT_EQ(stg.install_error, 1 - c.complete);
      EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    }
}

// The same with a file of the run beneath the copy asked about (the copy's
// place becomes a link to a folder): the job beneath waits for the answers,
// then goes on, and the install ends whatever they were.
TEST_F(Places, AJobBeneathACopyAskedAboutNeverWaitsForEver) {
  serve(0, "m1", "127.0.31.7");
  const std::vector<set_file> first = {set_file("All/a.txt", "old"), set_file("All/b/x", "x")};
  const std::vector<set_file> second = {link("All/a.txt", "b").after({"old"}),
                                        set_file("All/b/x", "x"), set_file("All/a.txt/y", "y")};
  const struct {
    select_answer second;
    int complete;
  } cases[] = {{answer_act, 1}, {answer_keep, 0}};
  for (int source : kEverySource)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source_name(source)) +
                   (c.second == answer_act ? ", replaced" : ", kept"));
      use_source(source);
      answers({answer_act, c.second});
      save_again_when_first_asked("a.txt");
      ASSERT_NO_FATAL_FAILURE(release(first, true));
      install();
      ASSERT_EQ(in.next.all_done, 1);
      ASSERT_NO_FATAL_FAILURE(release(second));
      run_saving("a.txt");
      EXPECT_EQ(g_questions.asked, std::vector<std::string>(2, dest + "a.txt"));
      EXPECT_EQ(in.next.all_done, c.complete);
      if (c.complete) {
        EXPECT_EQ(read_file(dest + "b/y"), "y");
      } else {
        EXPECT_EQ(read_file(dest + "a.txt"), "mine again");
      }
      EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    }
}

// A file the release drops, saved by the user after the examination, is
// asked about before it is deleted; a folder that becomes a file is never
// removed with a copy changed since it was judged (the copy's deletion may
// be asked about first, when a stream reaches it first: kept, it is still
// in the file's way).
TEST_F(Places, ACopyChangedAfterItWasJudgedIsNeverRemovedUnasked) {
  serve(0, "m1", "127.0.31.5");
  const std::vector<set_file> folder = {set_file("All/A/x", "ax"), set_file("All/g.txt", "g")};
  const std::vector<set_file> to_file = {set_file("All/A", "now a file"),
                                         set_file("All/A/x", "").after({"ax"}).now_gone(),
                                         set_file("All/g.txt", "g")};
  const std::vector<set_file> dropped = {set_file("All/A/x", "ax"),
                                         set_file("All/g.txt", "").after({"g"}).now_gone()};
  const struct {
    const char* name;
    const std::vector<set_file>& next;
    const char* saved;  // saved by the user after the examination
    select_answer answer;
    bool asked;  // false: asked at most once
    int complete;
    bool stays;
  } cases[] = {
      {"a folder becomes a file", to_file, "A/x", answer_keep, false, 0, true},
      {"a dropped file, kept", dropped, "g.txt", answer_keep, true, 1, true},
      {"a dropped file, deleted", dropped, "g.txt", answer_act, true, 1, false},
      {"a dropped file, cancelled", dropped, "g.txt", answer_cancel, true, 0, true},
  };
  for (int source : kEverySource)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source_name(source)) + ", " + c.name);
      use_source(source);
      answers({c.answer});
      ASSERT_NO_FATAL_FAILURE(release(folder, true));
      install();
      ASSERT_EQ(in.next.all_done, 1);
      ASSERT_NO_FATAL_FAILURE(release(c.next));
      const size_t log_from = log().size();
      run_saving(c.saved);
      const std::vector<std::string> once = {dest + c.saved};
      if (c.asked)
        EXPECT_EQ(g_questions.asked, once);
      else
        EXPECT_TRUE(g_questions.asked.empty() || g_questions.asked == once);
      EXPECT_EQ(exists(dest + c.saved) ? read_file(dest + c.saved) : "(gone)",
                c.stays ? "mine" : "(gone)");
      if (!c.asked) {
        EXPECT_NE(log().find("something of yours is in the way", log_from), std::string::npos);
      }
      EXPECT_EQ(in.next.all_done, c.complete);
      EXPECT_EQ(stg.install_error, 1 - c.complete);
      EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    }
}

// The user rewrites the files the release changes while jobs turn folders
// into files: each copy is asked about and kept while the jobs clear the
// folders, reading what the manifest replaces, so the answer meets them
// (the first one waits until every folder is cleared). The copies stay the
// user's, every folder becomes the release's file, and the run ends
// complete.
TEST_F(Places, TsanACopyKeptWhileJobsClearFoldersEndsComplete) {
  serve(0, "m1", "127.0.31.13");
  const int kPairs = 8;
  std::vector<set_file> first, second;
  std::vector<std::string> kept, folders;
  for (int k = 0; k < kPairs; ++k) {
    const std::string name = "mix/k" + std::to_string(k);
    first.push_back(set_file("All/" + name + "_a.txt", "a old"));
    second.push_back(set_file("All/" + name + "_a.txt", "a new").after({"a old"}));
    kept.push_back(dest + name + "_a.txt");
  }
  for (int k = 0; k < kPairs; ++k) {
    const std::string name = "mix/k" + std::to_string(k) + "_b";
    first.push_back(set_file("All/" + name + "/x", "b x"));
    second.push_back(set_file("All/" + name + "/x", "").after({"b x"}).now_gone());
    second.push_back(set_file("All/" + name, "b now"));
    folders.push_back(dest + name);
  }
  use_source(from_mirror_held);
  answers({});
  ASSERT_NO_FATAL_FAILURE(release(first, true));
  install();
  ASSERT_EQ(in.next.all_done, 1);

  ASSERT_NO_FATAL_FAILURE(release(second));
  static const std::vector<std::string>* to_clear;
  to_clear = &folders;
  g_engine_hooks.select_alert = [](const std::string& local, int deleting) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto cleared = [] {
      for (const std::string& folder : *to_clear) {
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
      }
      return true;
    };
    while (g_questions.asked.empty() && !cleared() && std::chrono::steady_clock::now() < until)
      UTL_sleep(1);
    return answer_in_turn(local, deleting);
  };
  // Every job out at once, held until the last archive is in.
  in.unpacks_out_limit = 4 * kPairs;
  std::unique_ptr<worker_gate> gate;
  bool started = false;
  install(60, [&] {
    if (!started) {
      for (const std::string& path : kept) write_file(path, "mine");
      gate = std::make_unique<worker_gate>();
    }
    started = true;
    if (all_handed_over()) gate.reset();
  });
  std::sort(g_questions.asked.begin(), g_questions.asked.end());
  EXPECT_EQ(g_questions.asked, kept);
  for (const std::string& path : kept) EXPECT_EQ(read_file(path), "mine") << path;
  for (const std::string& path : folders) EXPECT_EQ(read_file(path), "b now") << path;
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 1);
  expect_nothing_left();
}

// [SECTION] The user's links

// The user's logbook is a link to their own file outside the installation;
// the release adds the link "notes" to its folder and a file beneath it.
// However the run ends (a cancel at the question, another file failing
// first, QUIT once "notes" is in place), the end's check of links leaves
// the user's link alone.
TEST_F(Places, TheEndsCheckOfLinksNeverRemovesTheUsersLink) {
  serve(0, "m1", "127.0.31.6");
  const std::string mine = dir + "root/my logbook.txt";
  enum end_kind { cancelled, another_fails, quit };
  for (int source : kMirrorSources)
    for (end_kind end : {cancelled, another_fails, quit}) {
      SCOPED_TRACE(std::string(source_name(source)) + ", " +
                   (end == cancelled       ? "cancelled"
                    : end == another_fails ? "a file fails"
                                           : "quit"));
      use_source(source);
      // One stream, so that "notes" is in place before the file that fails.
      stg.stream_count = 1;
      answers({answer_cancel});
      std::vector<set_file> files = {link("All/notes", "Output/logbooks")};
      if (end == another_fails)
        files.push_back(set_file("All/broken.txt", "b").holding({{"other.txt", "b"}}));
      files.push_back(set_file("All/notes/Logbook.txt", "the mirror's"));
      ASSERT_NO_FATAL_FAILURE(release(files, true));
      run_command("mkdir -p '" + dest + "Output/logbooks'");
      write_file(mine, "mine");
      ASSERT_EQ(symlink(mine.c_str(), (dest + "Output/logbooks/Logbook.txt").c_str()), 0);
      const size_t log_from = log().size();
      if (end == quit) {
        ASSERT_TRUE(engine_tests::start_install(in, dir + "directory.txt"));
        while (in.stg.install_phase == phase_installing && !exists(dest + "notes")) {
          xtim.xtim_update();
          install_frame_step(in, 0.01);
        }
        install_stop(in);
      } else {
        run();
      }
      char text[4096];
      const ssize_t n = readlink((dest + "Output/logbooks/Logbook.txt").c_str(), text, sizeof text);
      EXPECT_EQ(n >= 0 ? std::string(text, size_t(n)) : "(no link)", mine);
      EXPECT_EQ(read_file(mine), "mine");
      EXPECT_EQ(log().find("Removing the link", log_from), std::string::npos);
      EXPECT_EQ(in.next.all_done, 0);
    }
}

// The user made a file the release turns into a folder a link to another
// folder of the installation, or pointed the release's link elsewhere, and
// kept it when asked: it is in the way, and nothing of the release is
// written through it.
TEST_F(Places, ALinkTheUserKeptWhereTheReleaseNeedsAFolderIsInTheWay) {
  serve(0, "m1", "127.0.31.15");
  const std::vector<set_file> first = {set_file("All/S/sd", "a file"), link("All/S/sl", "t"),
                                       set_file("All/S/t/t.txt", "t"),
                                       set_file("All/S/other/o.txt", "o")};
  const std::vector<set_file> second = {set_file("All/S/sd/x.txt", "x"),
                                        set_file("All/S/sl/y.txt", "y"),
                                        set_file("All/S/sd", "").after({"a file"}).now_gone(),
                                        set_file("All/S/sl", "").after({"t"}).now_gone(),
                                        set_file("All/S/t/t.txt", "t"),
                                        set_file("All/S/other/o.txt", "o")};
  for (const char* place : {"S/sd", "S/sl"})
    for (int source : {from_mirror_in_order, from_mirror_held}) {
      SCOPED_TRACE(std::string(place) + ", " + source_name(source));
      use_source(source);
      answers({});
      ASSERT_NO_FATAL_FAILURE(release(first, true));
      install();
      ASSERT_EQ(in.next.all_done, 1);
      run_command("cd '" + dest + "' && rm '" + place + "' && ln -s other '" + place + "'");

      ASSERT_NO_FATAL_FAILURE(release(second));
      answers({answer_keep});
      run();
      EXPECT_EQ(g_questions.asked, std::vector<std::string>{dest + place});
      EXPECT_EQ(run_command("ls '" + dest + "S/other'"), "o.txt\n");
      char text[4096];
      const ssize_t n = readlink((dest + place).c_str(), text, sizeof text);
      EXPECT_EQ(n >= 0 ? std::string(text, size_t(n)) : "(no link)", "other");
      EXPECT_EQ(in.next.all_done, 0);
      EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    }
}

// A link of the user's to a file or to nothing, out of the installation or
// in it, by a full path or a relative one, stands where the release adds a
// folder (in a folder, or at the top): it is something of theirs in the
// way, as the one alert says, and it stays, with what it leads to (nothing
// stays nothing). The action log says only what was done: nothing was
// unpacked or made runnable there, and the log says what the link does.
// (A link of theirs to a folder stands for that folder: user_links_test.cpp.)
TEST_F(Places, AUsersLinkToAFileOrToNothingWhereTheReleaseAddsAFolderIsInTheWay) {
  serve(0, "m1", "127.0.31.10");
  const struct {
    const char* place;     // beneath the destination
    const char* leads_to;  // beneath dir
    std::string text;      // "": the full path
  } cases[] = {
      {"Resources/newfold", "root/outside", ""},
      {"Resources/newfold", "root/Nimbrel/mine", ""},
      {"Resources/newfold", "root/outside", "../../outside"},
      {"Resources/newfold", "root/Nimbrel/mine", "../mine"},
      {"newtop", "root/Nimbrel/mine", ""},
      {"newtop", "root/outside", "../outside"},
      {"newtop", "root/Nimbrel/mine", "mine"},
  };
  for (const auto& c : cases)
    for (bool to_a_file : {true, false})
      for (int source : kEverySource) {
        const std::string target = dir + c.leads_to, place = dest + c.place;
        const std::string text = c.text.empty() ? target : c.text;
        SCOPED_TRACE(std::string(c.place) + " -> " + text +
                     (to_a_file ? ", a file, " : ", nothing, ") + source_name(source));
        use_source(source);
        ASSERT_NO_FATAL_FAILURE(release(
            {set_file("All/Resources/a.txt", "a"), set_file("All/Resources/newfold/x.txt", "x"),
             set_file("All/newtop/sub/y.txt", "y")},
            true));
        run_command("rm -rf '" + target + "' && mkdir -p '" + dest + "Resources'");
        if (to_a_file) write_file(target, "mine");
        ASSERT_EQ(symlink(text.c_str(), place.c_str()), 0);
        const size_t from = log().size();
        run();
        const std::string said = log().substr(from);
        EXPECT_NE(
            said.find("The installer cannot put a new file in place: something of yours is in "
                      "the way.\nIn the way: " +
                      place + "\n"),
            std::string::npos)
            << said;
        for (const char* wrong : {"The installer cannot extract a file.",
                                  "An error occurred while creating new folders",
                                  "a link takes it outside the destination"})
          EXPECT_EQ(said.find(wrong), std::string::npos) << said;
        EXPECT_EQ(said.find("file " + place + "/"), std::string::npos) << said;
        if (std::string(c.place) == "newtop") {
          EXPECT_NE(said.find("Not making " + place + "/sub: the link " + place +
                              (to_a_file ? " leads to a file.\n" : " leads to nothing.\n")),
                    std::string::npos)
              << said;
        }
        char got[4096];
        const ssize_t n = readlink(place.c_str(), got, sizeof got);
        EXPECT_EQ(n >= 0 ? std::string(got, size_t(n)) : "(no link)", text);
        if (to_a_file)
          EXPECT_EQ(read_file(target), "mine");
        else
          EXPECT_FALSE(exists(target));
        EXPECT_EQ(in.next.all_done, 0);
        expect_nothing_left();
      }
}

// [SECTION] Runs stopped and run again

// How a run is stopped: QUIT, or the program killed (no stop of the
// engine's; the process's connections die with it). Either way the next run
// is another program, whose rename flag starts clear.
enum stop_kind { stopped_by_quit, stopped_by_kill };

const char* stop_name(stop_kind how) { return how == stopped_by_quit ? "QUIT" : "killed"; }

class Resumed : public Places {
 protected:
  // The set of the release, sent slowly from the mirror's slow folder (its
  // last file, new in each release, keeps the run going for seconds after
  // the others), under the release's name.
  void slow_release(std::vector<set_file> files, const std::string& name) {
    ++releases_;
    files.push_back(noise("All/hold-" + std::to_string(releases_) + ".bin", kHoldBytes, releases_));
    run_command("rm -rf '" + dir + "m1/www/slow'");
    ASSERT_NO_FATAL_FAILURE(make_set(files, "m1", "slow/v1"));
    in.install_name = name;
  }
  // A run from the source (the workers held as run() holds them), stopped
  // as soon as `until` holds, well before it could end.
  void run_stopped(const std::function<bool()>& until, stop_kind how) {
    ASSERT_TRUE(engine_tests::start_install(in, dir + "directory.txt"));
    std::unique_ptr<worker_gate> gate;
    bool opened = source_ != from_mirror_held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (in.stg.install_phase == phase_installing && !until() &&
           std::chrono::steady_clock::now() < deadline) {
      if (!opened && !gate && unpack_pending(in) == 0) gate = std::make_unique<worker_gate>();
      xtim.xtim_update();
      install_frame_step(in, 0.01);
      if (gate && (unpack_pending(in) >= 2 || a_stream_holds_an_archive() || all_handed_over())) {
        gate.reset();
        opened = true;
      }
    }
    gate.reset();
    ASSERT_EQ(in.stg.install_phase, phase_installing) << "the run ended before it was stopped";
    ASSERT_TRUE(until());
    if (how == stopped_by_quit) {
      install_stop(in);
    } else {
      reset_streams(in);
      in.stg.install_phase = phase_ended;
    }
    in.this_install_has_exes = 0;
  }
  // A fresh destination named Nimbrel.
  void fresh_destination() {
    in.dest_dir_path = dest = dir + "root/Nimbrel/";
    run_command("rm -rf '" + dir + "root' && mkdir -p '" + dest + "'");
  }

  static constexpr size_t kHoldBytes = 100000;
  int releases_ = 0;
};

// Release 2 drops the aircraft "Old Plane" (and its liveries folder), a
// file beside one of the user's, and one in a folder the user made a link
// to a folder of their own. The run is stopped once its deletions are done
// and run again: it ends complete, and the folders that held only what the
// release drops are gone, whichever run deleted their files; the user's
// file, the link and the folder it leads to stay.
TEST_F(Resumed, AFolderTheReleaseEmptiesGoesWhicheverRunDeletedItsFiles) {
  serve(0, "m1", "127.0.31.8", "/slow/v1/", "50k");
  const std::vector<set_file> first = {set_file("All/Aircraft/Old Plane/plane.acf", "acf"),
                                       set_file("All/Aircraft/Old Plane/liveries/blue.png", "blue"),
                                       set_file("All/Aircraft/Shared/old.txt", "old"),
                                       set_file("All/Aircraft/Linked/l.txt", "l"),
                                       set_file("All/Aircraft/Kept/k.txt", "k")};
  const std::vector<set_file> second = {
      set_file("All/Aircraft/Old Plane/plane.acf", "").after({"acf"}).now_gone(),
      set_file("All/Aircraft/Old Plane/liveries/blue.png", "").after({"blue"}).now_gone(),
      set_file("All/Aircraft/Shared/old.txt", "").after({"old"}).now_gone(),
      set_file("All/Aircraft/Linked/l.txt", "").after({"l"}).now_gone(),
      set_file("All/Aircraft/Kept/k.txt", "k")};
  const std::string mine = dir + "root/my folder/";
  for (int source : kMirrorSources)
    for (stop_kind how : {stopped_by_quit, stopped_by_kill}) {
      SCOPED_TRACE(std::string(source_name(source)) + ", " + stop_name(how));
      use_source(source);
      answers({});
      fresh_destination();
      ASSERT_NO_FATAL_FAILURE(slow_release(first, "v1"));
      run();
      ASSERT_EQ(in.next.all_done, 1);
      write_file(dest + "Aircraft/Shared/mine.txt", "mine");
      run_command("mkdir -p '" + mine + "' && rm -rf '" + dest + "Aircraft/Linked' && ln -s '" +
                  mine + "' '" + dest + "Aircraft/Linked'");

      ASSERT_NO_FATAL_FAILURE(slow_release(second, "v2"));
      ASSERT_NO_FATAL_FAILURE(run_stopped(
          [&] {
            return !exists(dest + "Aircraft/Old Plane/plane.acf") &&
                   !exists(dest + "Aircraft/Old Plane/liveries/blue.png") &&
                   !exists(dest + "Aircraft/Shared/old.txt");
          },
          how));
      run();
      expect_complete_unasked();
      EXPECT_FALSE(exists(dest + "Aircraft/Old Plane"));
      EXPECT_EQ(read_file(dest + "Aircraft/Shared/mine.txt"), "mine");
      EXPECT_EQ(read_file(dest + "Aircraft/Kept/k.txt"), "k");
      char text[4096];
      const ssize_t n = readlink((dest + "Aircraft/Linked").c_str(), text, sizeof text);
      EXPECT_EQ(n >= 0 ? std::string(text, size_t(n)) : "(no link)", mine);
      EXPECT_TRUE(exists(mine));
    }
}

// The installation takes the release's name as an uninterrupted run of the
// release would give it, however the run before it ended: a fresh install
// stopped once its program is in place, and an update stopped after its
// deletions once its changed program is in place, are renamed by the run
// that completes them; a release whose program did not change keeps the
// name, stopped or not.
TEST_F(Resumed, ARunThatEndsCompleteRenamesAsAnUninterruptedRunWould) {
  serve(0, "m1", "127.0.31.9", "/slow/v1/", "50k");
  const set_file program1 = set_file("Linux/nimbrel", "program 1").with_mode(0755).on(3);
  const set_file program2 =
      set_file("Linux/nimbrel", "program 2").after({"program 1"}).with_mode(0755).on(3);
  const std::vector<set_file> release1 = {program1, set_file("All/Old/x.txt", "x"),
                                          set_file("All/a.txt", "a 1"),
                                          set_file("All/b.txt", "b 1")};
  const set_file x_gone = set_file("All/Old/x.txt", "").after({"x"}).now_gone();
  const set_file a2 = set_file("All/a.txt", "a 2").after({"a 1"});
  // Two small files beside the slow one, so that the held workers are let go
  // with two jobs out, well before the slow file ends the run.
  const set_file b2 = set_file("All/b.txt", "b 2").after({"b 1"});
  const std::vector<set_file> changed = {program2, x_gone, a2, b2},
                              unchanged = {program1, x_gone, a2, b2};
  const struct {
    const char* name;
    bool update;                       // over release 1, installed whole and named for it
    const std::vector<set_file>& set;  // the release "v2"
    // The run is stopped once this holds these bytes (and, in an update, the
    // deletion is done); "" never.
    const char* placed;
    const char* bytes;
    stop_kind how;
    const char* named;
  } cases[] = {
      {"a fresh install", false, release1, "nimbrel", "program 1", stopped_by_kill, "v2"},
      {"an update", true, changed, "nimbrel", "program 2", stopped_by_quit, "v2"},
      {"an update", true, changed, "nimbrel", "program 2", stopped_by_kill, "v2"},
      {"an unchanged program", true, unchanged, "a.txt", "a 2", stopped_by_quit, "v1"},
      {"an unchanged program", true, unchanged, "", "", stopped_by_quit, "v1"},
  };
  for (int source : kMirrorSources)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source_name(source)) + ", " + c.name +
                   (*c.placed ? std::string(", ") + stop_name(c.how) : ", not stopped"));
      use_source(source);
      answers({});
      stg.rename_folder = 1;
      fresh_destination();
      if (c.update) {
        ASSERT_NO_FATAL_FAILURE(slow_release(release1, "v1"));
        run();
        ASSERT_EQ(in.next.all_done, 1);
        ASSERT_EQ(in.dest_dir_path, dir + "root/v1/");
        dest = in.dest_dir_path;
        in.this_install_has_exes = 0;  // the next run is another program
      }
      ASSERT_NO_FATAL_FAILURE(slow_release(c.set, "v2"));
      if (*c.placed) {
        const std::string placed = dest + c.placed, bytes = c.bytes;
        ASSERT_NO_FATAL_FAILURE(run_stopped(
            [&] {
              return exists(placed) && read_file(placed) == bytes &&
                     !(c.update && exists(dest + "Old/x.txt"));
            },
            c.how));
      }
      run();
      EXPECT_EQ(stg.install_error, 0);
      EXPECT_EQ(in.next.all_done, 1);
      EXPECT_EQ(in.dest_dir_path, dir + "root/" + c.named + "/");
      EXPECT_EQ(run_command("ls -A '" + dir + "root'"), std::string(c.named) + "\n");
      EXPECT_EQ(exists(in.dest_dir_path + "Old"), !c.update);
      EXPECT_EQ(run_command("ls -A '" + in.dest_dir_path + "' | grep '^[.]'"), "");
      dest = in.dest_dir_path;
      expect_nothing_left();
    }
}

// A run killed once every file was placed and every deletion done, but
// before the end's clean-up, sweep and rename, leaves one of these behind:
// the empty folders of the files the release drops, the note that owes the
// rename, the record of a run killed while it unpacked. Each is work for the
// next run: the examination counts it and leaves it be, and the install
// that follows ends complete without it, counting nothing more. What is the
// user's, or a run's still at work, is no work and stays.
TEST_F(Resumed, WhatAStoppedRunLeftForTheEndIsWorkForTheNext) {
  use_source(from_disc);
  const std::vector<set_file> first = {set_file("All/Old/Deep/x.txt", "x"),
                                       set_file("All/Old/y.txt", "y"),
                                       set_file("All/Kept/k.txt", "k")};
  const std::vector<set_file> second = {set_file("All/Old/Deep/x.txt", "").after({"x"}).now_gone(),
                                        set_file("All/Old/y.txt", "").after({"y"}).now_gone(),
                                        set_file("All/Kept/k.txt", "k")};
  const std::string note = ".nimbrel-rename-owed",
                    note_text =
                        "The Nimbrel installer gives this folder the release's name once an "
                        "install into it ends complete.\nRelease: ",
                    record = ".nimbrel-unpacking-0123456789ab",
                    record_text =
                        "A run of the Nimbrel installer unpacks here while it holds this file "
                        "locked.\n";
  enum leftover { empty_folders, rename_note, dead_record, live_record, users_file, users_dot };
  const struct {
    const char* name;
    leftover left;
    int rename;  // the preference
    int work;    // what the examination counts
    const char* after;
    const char* owed_to = "v1";  // the release the note names
  } cases[] = {
      {"empty folders", empty_folders, 0, 2, "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt"},
      {"a rename owed", rename_note, 1, 1, "v1 v1/Kept v1/Kept/k.txt"},
      {"a note, the rename off", rename_note, 0, 0, "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt"},
      // Left by a run of release 0 killed once it had renamed: it owes this
      // release no rename, and only goes.
      {"a note of another release", rename_note, 1, 1, "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt",
       "v0"},
      {"a killed run's record", dead_record, 0, 1, "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt"},
      {"a working run's record", live_record, 0, 0,
       "Nimbrel Nimbrel/.nimbrel-unpacking-0123456789ab Nimbrel/Kept Nimbrel/Kept/k.txt"},
      {"a file of the user's", users_file, 0, 0,
       "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt Nimbrel/Old Nimbrel/Old/Deep "
       "Nimbrel/Old/Deep/mine.txt"},
      {"a hidden file of the user's", users_dot, 0, 0,
       "Nimbrel Nimbrel/Kept Nimbrel/Kept/k.txt Nimbrel/Old Nimbrel/Old/Deep "
       "Nimbrel/Old/Deep/.mine"},
  };
  const std::string root = dir + "root/";
  // Beneath root, but for the fixed folders every install makes.
  auto tree = [&] {
    std::string names = run_command("cd '" + root + "' && find . -mindepth 1 -printf '%P\\n' | " +
                                    "sort | grep -Ev '^[^/]+/(Output|Resources)(/|$)'");
    for (char& c : names)
      if (c == '\n') c = ' ';
    return names.empty() ? names : names.substr(0, names.size() - 1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers({});
    stg.rename_folder = c.rename;
    fresh_destination();
    ASSERT_NO_FATAL_FAILURE(release(first));
    run();
    ASSERT_EQ(in.next.all_done, 1);

    // What the stopped run of release 2 left: its deletions done, and one
    // thing of the end's undone.
    ASSERT_NO_FATAL_FAILURE(release(second));
    run_command("rm '" + dest + "Old/Deep/x.txt' '" + dest + "Old/y.txt'");
    if (c.left != empty_folders && c.left != users_file && c.left != users_dot)
      run_command("rm -r '" + dest + "Old'");
    if (c.left == users_file) write_file(dest + "Old/Deep/mine.txt", "mine");
    if (c.left == users_dot) write_file(dest + "Old/Deep/.mine", "mine");
    if (c.left == rename_note) write_file(dest + note, note_text + c.owed_to + "\n");
    if (c.left == dead_record || c.left == live_record) write_file(dest + record, record_text);
    // A run at work holds its record locked.
    const int held =
        c.left == live_record ? open((dest + record).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (held >= 0) {
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }

    const std::string before = tree_snapshot(root);
    ASSERT_EQ(read_directory(in, dir + "directory.txt", "t"), dir_read) << in.manifest_problem;
    EXPECT_EQ(stg.fetch_req, 0);
    EXPECT_EQ(stg.delete_req, 0);
    EXPECT_EQ(stg.tidy_req, c.work);
    EXPECT_EQ(tree_snapshot(root), before) << "the examination changed the tree";

    // The note goes only once the rename has been tried: a run killed in
    // between leaves it for the next.
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, root.c_str(), IN_MOVED_FROM), 0);
    ASSERT_GE(inotify_add_watch(events, dest.c_str(), IN_DELETE), 0);
    run();
    EXPECT_EQ(g_questions.asked, std::vector<std::string>{});
    // Beside a run at work there, an install does not start, and the
    // window is back where INSTALL was clicked.
    const bool refused = c.left == live_record;
    EXPECT_EQ(stg.install_phase, refused ? phase_idle : phase_ended);
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, refused ? 0 : 1);
    EXPECT_EQ(tree(), c.after);
    EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    std::vector<std::string> order;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(events, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = e->len ? e->name : "";
        if (name == "Nimbrel" || name == note) order.push_back(name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    close(events);
    if (c.left == rename_note && c.rename) {
      EXPECT_EQ(order, std::string(c.owed_to) == "v1" ? (std::vector<std::string>{"Nimbrel", note})
                                                      : std::vector<std::string>{note});
    }

    // Nothing is left to count.
    dest = in.dest_dir_path;
    ASSERT_EQ(read_directory(in, dir + "directory.txt", "t"), dir_read) << in.manifest_problem;
    EXPECT_EQ(stg.tidy_req, 0);
    if (held >= 0) close(held);
    run_command("rm -f '" + dest + record + "'");
  }
}

}  // namespace
