// Folders of an installation that the user moved elsewhere and left a link
// to in their place: on another disk behind an absolute link, or into a
// folder of their own inside the installation behind a relative one. Each
// link counts as the folder it stands for: the examination reads through it,
// and the install places, replaces and deletes through it, while the link
// and the folder it leads to stay as the user made them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/installer/update/engine_test.h"

// Loopback addresses (each case runs as its own process, beside the rest of
// the suite): 127.0.44.1-.5.
namespace {

const char kScenery[] = "Global Scenery";
const char kTiles[] = "Global Scenery/tiles/";
const char kData[] = "Resources/default data";
const char kDataLinkText[] = "../My Data/default data";
const char kMyData[] = "My Data/default data/";
const int kFilesEach = 6;

// Release 1: six tiles and six data files, and a program that makes the
// installation take the release's name. Release 2 changes t2 and d2, adds t6
// and d6, drops t0 and d0 and the folder "old" of each, and changes the
// program. Release 3 is release 2 that drops every file of the scenery.
const int kDropsTheScenery = 3;
std::vector<set_file> release(int number) {
  std::vector<set_file> files;
  const bool no_scenery = number == kDropsTheScenery;
  if (no_scenery) number = 2;
  for (const char* kind : {"t", "d"}) {
    const std::string folder =
        *kind == 't' ? std::string("All/") + kTiles : "All/Resources/default data/";
    for (int k = 0; k <= kFilesEach; ++k) {
      const std::string name = kind + std::to_string(k);
      const std::string path = folder + name + ".dat";
      const std::string one = name + " one";
      if (no_scenery && *kind == 't') {
        if (k < kFilesEach) files.push_back(set_file(path, "").after({one}).now_gone());
      } else if (number == 1 && k < kFilesEach)
        files.push_back(set_file(path, one));
      else if (number == 2 && k == 0)
        files.push_back(set_file(path, "").after({one}).now_gone());
      else if (number == 2 && (k == 2 || k == kFilesEach))
        files.push_back(
            set_file(path, name + " two")
                .after(k == 2 ? std::vector<std::string>{one} : std::vector<std::string>{}));
      else if (number == 2)
        files.push_back(set_file(path, one));
    }
  }
  // A folder of each that release 2 empties.
  for (const char* old : {"All/Global Scenery/old/o.dat", "All/Resources/default data/old/o.dat"})
    files.push_back(number == 1 ? set_file(old, "o") : set_file(old, "").after({"o"}).now_gone());
  files.push_back(set_file("All/Resources/settings.txt", "settings"));
  files.push_back(number == 1 ? set_file("Linux/prog", "p1").with_mode(0755).on(3)
                              : set_file("Linux/prog", "p2").after({"p1"}).with_mode(0755).on(3));
  return files;
}

// The user's answer to each question: the copy of d3 is replaced, every
// other one kept.
select_answer replace_only_d3(const std::string& local, int deleting) {
  answer_in_turn(local, deleting);
  return local.size() > 6 && local.compare(local.size() - 6, 6, "d3.dat") == 0 ? answer_act
                                                                               : answer_keep;
}

class UserLinks : public Engine {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Engine::SetUp());
    run_command("mkdir -p '" + dir + "m1/www'");
    g_engine_hooks.select_alert = answer_in_turn;
    stg.rename_folder = 1;
  }

  // The second file system, a small tmpfs at dir + "disk" (as root); the
  // scenery goes to its folder `disk`.
  bool second_disk(std::string* why_not) {
    disk_ = std::make_unique<testing_support::small_disk>(dir + "disk", "2M");
    *why_not = disk_->why_not();
    disk = dir + "disk/" + kScenery;
    return disk_->mounted();
  }
  // One stream without workers (the manifest's order decides), or four on
  // the workers.
  void use_workers(bool on) {
    workers(on);
    stg.stream_count = on ? 4 : 1;
  }
  // A fresh destination (and second disk) and release 1's set on the mirror.
  void fresh(int number) {
    run_command("rm -rf '" + dir + "root' '" + disk + "' && mkdir -p '" + dir + "root/Nimbrel'");
    in.dest_dir_path = dir + "root/Nimbrel/";
    publish(number);
  }
  void publish(int number) {
    run_command("rm -rf '" + dir + "m1/www/v1'");
    ASSERT_NO_FATAL_FAILURE(make_set(release(number)));
    in.install_name = "v" + std::to_string(number);
    g_questions = question_log();
  }
  // Runs body from a fresh release 1 at the mirror at address, once with one
  // stream in the manifest's order and once on the workers.
  void both_ways(const char* address, const std::function<void()>& body) {
    serve(0, "m1", address);
    for (bool on_workers : {false, true}) {
      SCOPED_TRACE(on_workers ? "on the workers" : "in the manifest's order");
      use_workers(on_workers);
      ASSERT_NO_FATAL_FAILURE(fresh(1));
      body();
      if (HasFatalFailure()) return;
    }
  }
  // Release 1 installed, then its folders moved behind links.
  void installed_behind_links() {
    install();
    ASSERT_EQ(in.next.all_done, 1);
    move_behind_links();
  }
  // What the user does to make room: the scenery to the second disk behind
  // an absolute link, the default data into a folder of their own behind a
  // relative one.
  void move_behind_links() {
    const std::string dest = in.dest_dir_path;
    run_command("mv '" + dest + kScenery + "' '" + disk + "' && ln -s '" + disk + "' '" + dest +
                kScenery + "' && mkdir -p '" + dest + "My Data' && mv '" + dest + kData + "' '" +
                dest + kMyData + "' && ln -s '" + kDataLinkText + "' '" + dest + kData + "'");
    expect_links();
  }
  void expect_links() {
    EXPECT_EQ(link_text(in.dest_dir_path + kScenery), disk);
    EXPECT_EQ(link_text(in.dest_dir_path + kData), kDataLinkText);
  }
  static std::string link_text(const std::string& path) {
    char text[4096];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n >= 0 ? std::string(text, size_t(n)) : "(not a link)";
  }
  // The names in a real folder, sorted.
  static std::string names_in(const std::string& folder) {
    return run_command("ls -A '" + folder + "' | tr '\\n' ' '");
  }
  // Nothing of the run's is left in the destination, behind the links or
  // in the temporary folder.
  void expect_nothing_left() {
    EXPECT_EQ(run_command("ls -A '" + dir + "tmp/'"), "");
    EXPECT_EQ(run_command("find -L '" + in.dest_dir_path + "' -name '.nimbrel-*'"), "");
  }
  // How often the mirror sent the archive of rel (beneath "All/").
  size_t sent(const std::string& rel) { return served("m1", "/v1/All/" + rel + ".zip").size(); }
  // The run asked nothing and ended complete.
  void expect_complete_unasked() {
    EXPECT_EQ(g_questions.asked, std::vector<std::string>{});
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 1);
  }

  std::unique_ptr<testing_support::small_disk> disk_;
  std::string disk;
};

// Release 2 over release 1, once the user has moved both folders behind
// links: no question, every file of release 2 where the links lead (the
// scenery on the other disk), the dropped files and their emptied folders
// gone there, the links still the user's, the unchanged files not fetched
// again, and the installation renamed for the release with its links
// working, whichever job ends first. The workers read the links found while
// they examine and unpack.
TEST_F(UserLinks, TsanAnUpdateGoesThroughTheFoldersTheUserMovedBehindLinks) {
  std::string why_not;
  if (!second_disk(&why_not)) GTEST_SKIP() << why_not;
  both_ways("127.0.44.1", [&] {
    install();
    ASSERT_EQ(in.next.all_done, 1);
    ASSERT_EQ(in.dest_dir_path, dir + "root/v1/");
    move_behind_links();
    const size_t t1_sent = sent(std::string(kTiles) + "t1.dat");
    const size_t d1_sent = sent("Resources/default data/d1.dat");
    const size_t log_from = log().size();

    ASSERT_NO_FATAL_FAILURE(publish(2));
    install();
    expect_complete_unasked();
    for (const char* refused : {"a link stands on its way", "a link takes it outside"})
      EXPECT_EQ(log().find(refused, log_from), std::string::npos) << log().substr(log_from);
    EXPECT_EQ(in.dest_dir_path, dir + "root/v2/");
    expect_links();
    expect_tree(in.dest_dir_path);
    EXPECT_EQ(names_in(disk), "tiles ");
    EXPECT_EQ(names_in(disk + "/tiles"), "t1.dat t2.dat t3.dat t4.dat t5.dat t6.dat ");
    EXPECT_EQ(read_file(disk + "/tiles/t2.dat"), "t2 two");
    EXPECT_EQ(names_in(in.dest_dir_path + kMyData), "d1.dat d2.dat d3.dat d4.dat d5.dat d6.dat ");
    EXPECT_EQ(read_file(in.dest_dir_path + kMyData + "d6.dat"), "d6 two");
    EXPECT_EQ(sent(std::string(kTiles) + "t1.dat"), t1_sent);
    EXPECT_EQ(sent("Resources/default data/d1.dat"), d1_sent);
    expect_nothing_left();
    EXPECT_EQ(names_in(dir + "disk"), std::string(kScenery) + " ");
  });
}

// The user's link to the data leads into the installation by the
// installation folder's own name: its full path, a way that climbs out of
// the folder and back in, or a full path through another link of theirs.
// The rename would leave it leading nowhere, so the folder keeps its name,
// and the log says why; the links still lead where the user made them, and
// a note owed by a run that stopped asks for no rename either.
TEST_F(UserLinks, AnInstallationALinkReachesByItsNameKeepsItsName) {
  std::string why_not;
  if (!second_disk(&why_not)) GTEST_SKIP() << why_not;
  serve(0, "m1", "127.0.44.7");
  const std::string v1 = dir + "root/v1/";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a full path", v1 + kMyData},
      {"out and back in", std::string("../../v1/") + kMyData},
      {"a full path through a link", dir + "short/" + kMyData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_workers(false);
    ASSERT_NO_FATAL_FAILURE(fresh(1));
    install();
    ASSERT_EQ(in.dest_dir_path, v1);
    run_command("rm -f '" + dir + "short' && ln -s '" + v1 + "' '" + dir + "short'");
    move_behind_links();
    run_command("rm '" + v1 + kData + "' && ln -s '" + c.text + "' '" + v1 + kData + "'");
    const size_t log_from = log().size();

    ASSERT_NO_FATAL_FAILURE(publish(2));
    install();
    expect_complete_unasked();
    EXPECT_EQ(in.dest_dir_path, v1);
    EXPECT_NE(log().find("Not renaming the installation to \"v2\": the link " + v1 + kData +
                             " leads to \"" + c.text + "\"",
                         log_from),
              std::string::npos)
        << log().substr(log_from);
    EXPECT_EQ(link_text(v1 + kData), c.text);
    EXPECT_EQ(names_in(v1 + kData + "/"), "d1.dat d2.dat d3.dat d4.dat d5.dat d6.dat ");
    EXPECT_EQ(names_in(disk + "/tiles"), "t1.dat t2.dat t3.dat t4.dat t5.dat t6.dat ");
    expect_nothing_left();

    // A run stopped before the link was made left the rename owed.
    write_file(v1 + ".nimbrel-rename-owed",
               "The Nimbrel installer gives this folder the release's name once an install into "
               "it ends complete.\nRelease: v2\n");
    install();
    expect_complete_unasked();
    EXPECT_EQ(in.dest_dir_path, v1);
    EXPECT_EQ(link_text(v1 + kData), c.text);
    EXPECT_EQ(names_in(v1 + kData + "/"), "d1.dat d2.dat d3.dat d4.dat d5.dat d6.dat ");
    expect_nothing_left();
  }
  run_command("rm -f '" + dir + "short'");
}

// A release that drops every file of the scenery the user moved behind a
// link deletes them where they lie, asks about the one the user changed,
// and takes the folders it empties there; the link and the folder it leads
// to stay, and the run ends complete, owing nothing to the next one.
TEST_F(UserLinks, AReleaseThatDropsEveryFileBehindALinkDeletesThemThrough) {
  std::string why_not;
  if (!second_disk(&why_not)) GTEST_SKIP() << why_not;
  both_ways("127.0.44.8", [&] {
    ASSERT_NO_FATAL_FAILURE(installed_behind_links());
    write_file(disk + "/tiles/t3.dat", "mine");
    const size_t log_from = log().size();

    ASSERT_NO_FATAL_FAILURE(publish(kDropsTheScenery));
    const std::string dest = in.dest_dir_path;
    install();
    EXPECT_EQ(g_questions.asked, std::vector<std::string>{dest + kTiles + "t3.dat"});
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 1);
    EXPECT_EQ(log().find("a link stands on its way", log_from), std::string::npos)
        << log().substr(log_from);
    expect_links();
    EXPECT_EQ(names_in(disk), "tiles ");
    EXPECT_EQ(names_in(disk + "/tiles"), "t3.dat ");
    EXPECT_EQ(read_file(disk + "/tiles/t3.dat"), "mine");
    EXPECT_EQ(names_in(in.dest_dir_path + kMyData), "d1.dat d2.dat d3.dat d4.dat d5.dat d6.dat ");
    expect_nothing_left();

    // With the changed tile gone too, the next run deletes the rest.
    run_command("rm '" + disk + "/tiles/t3.dat'");
    install();
    EXPECT_EQ(in.next.all_done, 1);
    expect_links();
    EXPECT_EQ(names_in(disk), "");
  });
}

// The user made the links before the first install, so that the scenery
// lands on the other disk from the start: nothing is asked, every file is
// where the links lead, and the links stay.
TEST_F(UserLinks, AFirstInstallGoesThroughTheLinksTheUserMadeBeforehand) {
  std::string why_not;
  if (!second_disk(&why_not)) GTEST_SKIP() << why_not;
  stg.rename_folder = 0;
  both_ways("127.0.44.2", [&] {
    const std::string dest = in.dest_dir_path;
    run_command("mkdir -p '" + disk + "' '" + dest + kMyData + "' '" + dest +
                "Resources' && ln -s '" + disk + "' '" + dest + kScenery + "' && ln -s '" +
                kDataLinkText + "' '" + dest + kData + "'");
    install();
    expect_complete_unasked();
    expect_links();
    expect_tree(dest);
    // What lands behind each link was counted for the room on its disk.
    std::vector<std::string> behind;
    for (const auto& b : in.disk_req_behind) behind.push_back(b.first);
    EXPECT_EQ(behind, (std::vector<std::string>{dest + kScenery + "/", dest + kData + "/"}));
    EXPECT_EQ(names_in(disk + "/tiles"), "t0.dat t1.dat t2.dat t3.dat t4.dat t5.dat ");
    EXPECT_EQ(names_in(dest + kMyData), "d0.dat d1.dat d2.dat d3.dat d4.dat d5.dat old ");
    expect_nothing_left();
  });
}

// Behind the links the user changed a tile the release changes, a tile it
// drops, and a data file it keeps: each is asked about as anywhere else, a
// kept copy stays the user's and the replaced one becomes the release's;
// the untouched files ask nothing.
TEST_F(UserLinks, AFileTheUserChangedBehindALinkIsAskedAbout) {
  std::string why_not;
  if (!second_disk(&why_not)) GTEST_SKIP() << why_not;
  both_ways("127.0.44.3", [&] {
    ASSERT_NO_FATAL_FAILURE(installed_behind_links());
    for (const std::string& mine :
         {disk + "/tiles/t2.dat", disk + "/tiles/t0.dat", in.dest_dir_path + kMyData + "d3.dat"})
      write_file(mine, "mine");

    ASSERT_NO_FATAL_FAILURE(publish(2));
    g_engine_hooks.select_alert = replace_only_d3;
    const std::string dest = in.dest_dir_path;
    install();
    std::vector<std::string> asked = g_questions.asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{dest + kTiles + "t0.dat", dest + kTiles + "t2.dat",
                                               dest + kData + "/d3.dat"}));
    EXPECT_EQ(in.next.all_done, 1);
    expect_links();
    EXPECT_EQ(read_file(disk + "/tiles/t2.dat"), "mine");
    EXPECT_EQ(read_file(disk + "/tiles/t0.dat"), "mine");
    EXPECT_EQ(read_file(in.dest_dir_path + kMyData + "d3.dat"), "d3 one");
    EXPECT_EQ(read_file(disk + "/tiles/t6.dat"), "t6 two");
    EXPECT_FALSE(exists(in.dest_dir_path + kMyData + "d0.dat"));
    expect_nothing_left();
  });
}

}  // namespace
