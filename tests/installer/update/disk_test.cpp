// Destinations on a disk that holds no links and ignores letter case (an
// exFAT disk the test makes and mounts through FUSE, as root), against sets
// served by nginx on loopback (the fixture is in engine_test.h); and the
// rule that a dropped name of the very file the release wants is kept,
// shown with hard links on the ordinary scratch disk, which any machine
// runs.
//
// Contents
//   [SECTION] Two names of one file
//   [SECTION] A disk that holds no links and no attributes
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "installer/update/hooks.h"
#include "tests/installer/update/engine_test.h"

// Loopback addresses (each case runs as its own process, beside the rest of
// the suite): 127.0.40.1-.2 names of one file, .3-.5 a disk without links, .6 without
// attributes, .7-.8 names the disk cannot spell, .11 forks kept beside
// their files.
namespace {

class Disk : public EngineOnADisk {
 protected:
  void drop_disk() override { exfat_.reset(); }

  // The destination moves onto an exFAT disk of the test's own; false, with
  // the reason, where none can be made.
  bool on_exfat(std::string* why_not) {
    exfat_ = std::make_unique<testing_support::exfat_disk>(dir, dir + "exfat", "64M");
    *why_not = exfat_->why_not();
    if (!exfat_->mounted()) return false;
    in.dest_dir_path = dir + "exfat/Nimbrel/";
    return mkdir(in.dest_dir_path.c_str(), 0755) == 0;
  }

  // The names in a folder, one a line, as the disk lists them.
  static std::string names_in(const std::string& folder) {
    return run_command("ls -A '" + folder + "'");
  }

  std::unique_ptr<testing_support::exfat_disk> exfat_;
};

// An AppleDouble block holding a resource fork of four bytes.
std::string fork_block() {
  std::string block = std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(16, '\0');
  block += std::string("\x00\x01", 2) +
           std::string("\x00\x00\x00\x02\x00\x00\x00\x26\x00\x00\x00\x04", 12);
  return block + "fork";
}

// [SECTION] Two names of one file

const char kOld[] = "All/Airfoils/naca 0012.afl";
const char kNew[] = "All/Airfoils/NACA 0012.afl";

// Release 2 spells the airfoil's name in capitals, with the same bytes or
// with new ones; its old name is a dropped line.
std::vector<set_file> respelt(const std::string& bytes) {
  return {set_file(kNew, bytes), set_file(kOld, "").after({"profile"}).now_gone(),
          set_file("All/Airfoils/other.afl", "other")};
}

struct respelling {
  const char* name;
  const char* bytes;  // of release 2
};
const respelling kRespellings[] = {{"same bytes", "profile"}, {"other bytes", "profile 2"}};

// Where the disk ignores case, the old name's deletion took the file both
// names reach: the update was not complete and the next run fetched it
// again. The file stays, under the release's spelling, unasked.
TEST_F(Disk, ANameRespeltInCapitalsKeepsItsFileOnADiskThatIgnoresCase) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  run_command("mkdir -p '" + dir + "m1/www'");
  serve(0, "m1", "127.0.40.1");
  for (const respelling& c : kRespellings) {
    SCOPED_TRACE(c.name);
    run_command("rm -rf '" + in.dest_dir_path + "'* '" + dir + "m1/www/v1'");
    make_set({set_file(kOld, "profile"), set_file("All/Airfoils/other.afl", "other")});
    install();
    ASSERT_EQ(in.next.all_done, 1);
    ASSERT_EQ(names_in(in.dest_dir_path + "Airfoils"), "naca 0012.afl\nother.afl\n");

    run_command("rm -rf '" + dir + "m1/www/v1'");
    make_set(respelt(c.bytes));
    install();
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 1);
    EXPECT_TRUE(g_questions.asked.empty());
    EXPECT_EQ(names_in(in.dest_dir_path + "Airfoils"), "NACA 0012.afl\nother.afl\n");
    EXPECT_EQ(read_file(in.dest_dir_path + "Airfoils/NACA 0012.afl"), c.bytes);
    int fetch = -1, remove = -1;
    next_run_finds(&fetch, &remove);
    EXPECT_EQ(fetch, 0);
    EXPECT_EQ(remove, 0);
  }
}

// The same rule where two hard links stand for the two spellings, on a disk
// that tells case apart: the dropped name is the file the release wants, so
// it is neither deleted nor taken for a copy of the user's. Two files of
// their own under those names are two files: the dropped one goes.
TEST_F(Disk, ADroppedNameOfTheFileTheReleaseWantsIsKept) {
  run_command("mkdir -p '" + dir + "m1/www'");
  serve(0, "m1", "127.0.40.2");
  struct linking {
    const char* name;
    bool hard_link;
    const char* bytes;
  } cases[] = {{"a hard link, same bytes", true, "profile"},
               {"a hard link, other bytes", true, "profile 2"},
               {"two files", false, "profile"}};
  const std::string old_name = in.dest_dir_path + "Airfoils/naca 0012.afl";
  const std::string new_name = in.dest_dir_path + "Airfoils/NACA 0012.afl";
  for (const linking& c : cases) {
    SCOPED_TRACE(c.name);
    run_command("rm -rf '" + in.dest_dir_path + "'* '" + dir + "m1/www/v1'");
    g_questions = question_log();
    make_set({set_file(kOld, "profile"), set_file("All/Airfoils/other.afl", "other")});
    install();
    ASSERT_EQ(in.next.all_done, 1);
    if (c.hard_link)
      ASSERT_EQ(::link(old_name.c_str(), new_name.c_str()), 0);
    else
      write_file(new_name, "profile");

    run_command("rm -rf '" + dir + "m1/www/v1'");
    make_set(respelt(c.bytes));
    install();
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 1);
    EXPECT_TRUE(g_questions.asked.empty());
    EXPECT_EQ(read_file(new_name), c.bytes);
    EXPECT_EQ(exists(old_name), c.hard_link);
  }
}

// [SECTION] A disk that holds no links and no attributes

// A release whose link no file lies beneath: nothing tells before the
// download that it holds one. The disk refuses it; that is no bad copy of
// the server's, so no other server is asked, and the alert says what to do.
TEST_F(Disk, ALinkTheDiskRefusesStopsTheInstallAsTheDisksFailure) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  const std::vector<set_file> files = {set_file("All/Resources/lib/v2.xpl", "plugin"),
                                       link("All/Resources/lib/current.xpl", "v2.xpl")};
  make_set(files, "m1");
  make_set(files, "m2");
  serve(0, "m1", "127.0.40.3");
  serve(1, "m2", "127.0.40.4");
  stg.stream_count = 1;
  install();
  EXPECT_NE(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 0);
  const std::string text = log();
  EXPECT_NE(text.find("The disk of the installation folder cannot hold a file of the release.\n"
                      "File: " +
                      in.dest_dir_path +
                      "Resources/lib/current.xpl\nError: Function not implemented\n"
                      "Choose a folder on a disk that holds links, and install again.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("could not get a good copy"), std::string::npos);
  const std::string archive = "/v1/All/Resources/lib/current.xpl.zip";
  EXPECT_EQ(served("m1", archive).size() + served("m2", archive).size(), 1u);
}

// A release with a file beneath one of its links holds a link: the disk is
// tried at INSTALL, with one link made and removed, and refused before
// anything is fetched or made. The window is back where INSTALL was
// clicked, and the disk as it was: no folder of the release stands in a
// destination that stood, and one not made yet is still not there.
TEST_F(Disk, ALinkTheDiskCannotHoldIsToldAtInstallBeforeAnyDownload) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  make_set({set_file("All/Resources/plugins/A/x.txt", "x"),
            link("All/Resources/plugins/Current", "A"),
            set_file("All/Resources/plugins/Current/y.txt", "y")});
  serve(0, "m1", "127.0.40.5");
  const std::string made = in.dest_dir_path;
  for (const char* destination : {"Nimbrel/", "Nimbrel/not made/"}) {
    SCOPED_TRACE(destination);
    in.dest_dir_path = dir + "exfat/" + destination;
    const std::string disk_before = run_command("find '" + dir + "exfat'");
    install();
    EXPECT_EQ(stg.install_phase, phase_idle);
    EXPECT_EQ(in.next.all_done, 0);
    EXPECT_EQ(read_file(dir + "m1/access.log"), "");
    const std::string text = log();
    EXPECT_NE(text.find("The disk of the installation folder cannot hold links, and the release "
                        "has some.\nInstall Location: " +
                        in.dest_dir_path +
                        "\nError: Function not implemented\n"
                        "Choose a folder on a disk that holds links, and install again.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(run_command("find '" + dir + "exfat'"), disk_before);
  }
  in.dest_dir_path = made;
}

// exFAT cannot spell a name holding '?' and says so as a missing entry:
// the move into place (a plain file) or the unpacking under the file's own
// name (one with a fork) fails on the name alone. That is the disk's
// failure, told as such, and no other server is asked.
TEST_F(Disk, ANameTheDiskCannotSpellStopsTheInstallAsTheDisksFailure) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  const char kFaq[] = "All/Instructions/FAQ what?.txt";
  const std::pair<const char*, set_file> cases[] = {
      {"a plain file", set_file(kFaq, "answers")},
      {"a file with a fork",
       set_file(kFaq, "answers")
           .holding({{"FAQ what?.txt", "answers"}, {"__MACOSX/._FAQ what?.txt", fork_block()}})}};
  run_command("mkdir -p '" + dir + "m1/www' '" + dir + "m2/www'");
  serve(0, "m1", "127.0.40.7");
  serve(1, "m2", "127.0.40.8");
  const std::string faq = in.dest_dir_path + "Instructions/FAQ what?.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    run_command("rm -rf '" + in.dest_dir_path + "'* '" + dir + "m1/www/v1' '" + dir +
                "m2/www/v1'; : > '" + dir + "m1/access.log'; : > '" + dir + "m2/access.log'");
    const std::vector<set_file> files = {set_file("All/Instructions/intro.txt", "intro"), c.second};
    make_set(files, "m1");
    make_set(files, "m2");
    stg.stream_count = 1;
    const size_t logged = log().size();
    install();
    EXPECT_NE(stg.install_error, 0);
    EXPECT_EQ(in.next.all_done, 0);
    const std::string text = log().substr(logged);
    EXPECT_NE(text.find("Not installing " + faq + " from "), std::string::npos) << text;
    EXPECT_NE(
        text.find(": the disk of its folder cannot hold its name (No such file or directory).\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("The disk of the installation folder cannot hold a file of the release.\n"
                        "File: " +
                        faq +
                        "\nError: No such file or directory\n"
                        "Choose a folder on another disk, and install again.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("cannot extract a file"), std::string::npos);
    EXPECT_EQ(text.find("could not get a good copy"), std::string::npos);
    const std::string asked = read_file(dir + "m1/access.log") + read_file(dir + "m2/access.log");
    EXPECT_EQ(run_command("printf %s '" + asked + "' | grep -c FAQ"), "1\n") << asked;
    EXPECT_EQ(run_command("ls -A '" + in.dest_dir_path + "Instructions' | grep -v '^intro.txt$'"),
              "");
  }
}

// A file's fork goes into extended attributes, which this disk refuses: it
// is kept beside the file instead, as on any such disk, and the install is
// complete.
TEST_F(Disk, AForkTheDiskHasNoAttributesForIsKeptBesideItsFile) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  const std::string block = fork_block();
  make_set({set_file("All/Resources/menu.rsrc", "data")
                .holding({{"menu.rsrc", "data"}, {"__MACOSX/._menu.rsrc", block}})});
  serve(0, "m1", "127.0.40.6");
  install();
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 1);
  EXPECT_EQ(read_file(in.dest_dir_path + "Resources/menu.rsrc"), "data");
  EXPECT_EQ(read_file(in.dest_dir_path + "Resources/._menu.rsrc"), block);
  EXPECT_NE(log().find("/._menu.rsrc (Operation not supported)\n"), std::string::npos);
}

// Where a fork is kept beside its file, it goes with the file: deleted with
// a dropped one, spelt as the release spells a name it respells. A "._"
// file of the user's beside a dropped file that had no fork is no fork of
// the installer's, and stays.
TEST_F(Disk, AForkKeptBesideItsFileGoesWhereTheFileGoes) {
  std::string why_not;
  if (!on_exfat(&why_not)) GTEST_SKIP() << why_not;
  auto with_fork = [](const std::string& path, const std::string& text) {
    const std::string leaf = path.substr(path.rfind('/') + 1);
    return set_file(path, text).holding({{leaf, text}, {"__MACOSX/._" + leaf, fork_block()}});
  };
  run_command("mkdir -p '" + dir + "m1/www'");
  serve(0, "m1", "127.0.40.11");
  make_set({with_fork("All/Docs/Manual with blanks.txt", "manual"),
            set_file("All/Docs/notes.txt", "notes"), with_fork("All/Docs/naca 0012.afl", "profile"),
            set_file("All/Docs/other.afl", "other")});
  install();
  ASSERT_EQ(in.next.all_done, 1);
  const std::string docs = in.dest_dir_path + "Docs";
  write_file(docs + "/._notes.txt", "the user's own");
  const std::string names = "LC_ALL=C ls -A '" + docs + "'";
  ASSERT_EQ(run_command(names),
            "._Manual with blanks.txt\n._naca 0012.afl\n._notes.txt\nManual with blanks.txt\n"
            "naca 0012.afl\nnotes.txt\nother.afl\n");

  run_command("rm -rf '" + dir + "m1/www/v1'");
  make_set({set_file("All/Docs/Manual with blanks.txt", "").after({"manual"}).now_gone(),
            set_file("All/Docs/notes.txt", "").after({"notes"}).now_gone(),
            with_fork("All/Docs/NACA 0012.afl", "profile"),
            set_file("All/Docs/naca 0012.afl", "").after({"profile"}).now_gone(),
            set_file("All/Docs/other.afl", "other")});
  install();
  EXPECT_EQ(stg.install_error, 0);
  EXPECT_EQ(in.next.all_done, 1);
  EXPECT_EQ(run_command(names), "._NACA 0012.afl\n._notes.txt\nNACA 0012.afl\nother.afl\n");
  EXPECT_EQ(read_file(docs + "/._NACA 0012.afl"), fork_block());
  EXPECT_EQ(read_file(docs + "/._notes.txt"), "the user's own");
}

}  // namespace
