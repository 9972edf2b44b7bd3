// The standard folders on a temporary tree (twice, and where folders cannot
// be made), the framework entries moved aside, the destination's form, and
// the test that keeps writes inside the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/globals.h"
#include "installer/update/folders.h"
#include "installer/update/install.h"
#include "installer/update/manifest.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

using testing_support::run_command;
using testing_support::write_file;

namespace {

class Folders : public testing_support::TempFolderTest {
 protected:
  Folders() : TempFolderTest("folders", with_log) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    // A failure of an earlier test would keep this one's alerts unshown.
    stg = stg_block();
    stg.download_os = platform_linux;
  }
  void add(const std::string& path, const std::string& sig, int platform = 0) {
    file_version_struct r;
    r.path = path;
    r.sig_want = sig;
    r.platform = platform;
    in.sim_info.push_back({r});
  }
  static bool is_dir(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // Every folder under the destination, sorted, one per line.
  std::string tree() {
    return run_command("cd '" + in.dest_dir_path + "' && find . -type d | sort");
  }
  // How many times the log has the text.
  int times(const std::string& what) {
    std::string text = log();
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // Folders that failed, alerted or only logged.
  int failures() { return times("I am unable to install"); }
  int alerts() { return failures() - times("Not shown, the install has already failed: "); }
  // The install whose folders are made, reporting through the program's block.
  install_state in{stg};
};

TEST_F(Folders, MakesTheDestinationWantedAndFixedFoldersOnceAndQuietly) {
  in.dest_dir_path = dir + "deep/er/Nimbrel/";
  const std::string sig(32, 'a');
  add("All/Resources/plugins/a.txt", sig);
  add("Linux/Aircraft/Trainer/Trainer.acf", sig, 3);
  add("All/Gone/old.txt", "GONE");
  add("Windows/Win/prog.exe", sig, 2);
  make_dirs(in);
  const std::string want =
      ".\n./Aircraft\n./Aircraft/Trainer\n./Output\n./Output/FMS plans\n./Output/logbooks\n"
      "./Output/movies\n./Output/situations\n./Resources\n./Resources/plugins\n"
      "./Resources/preferences\n";
  EXPECT_EQ(tree(), want);
  make_dirs(in);
  EXPECT_EQ(tree(), want);
  EXPECT_EQ(failures(), 0);
}

// Every failure is reported, and the first fails the install: it is the
// one alert, the rest are logged.
TEST_F(Folders, EachStepReportsItsFirstFailureAndTheFixedFoldersEachOne) {
  // A file where a folder should be: nothing below it can be made.
  write_file(dir + "blocked", "a file");
  in.dest_dir_path = dir + "blocked/x/Nimbrel/";
  add("All/Resources/a.txt", std::string(32, 'a'));
  add("All/Other/b.txt", std::string(32, 'a'));
  make_dirs(in);
  EXPECT_EQ(failures(), 1 + 1 + 7);
  EXPECT_EQ(alerts(), 1);
  EXPECT_EQ(stg.install_error, 1);
  const std::string text = log();
  EXPECT_NE(text.find("Error: Not a directory\nInstall Location: " + in.dest_dir_path +
                      "\nInstall Path:" + dir + "blocked/x\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Install Path:" + dir + "blocked/x/Nimbrel\n"), std::string::npos);
  EXPECT_NE(text.find("Install Path:" + in.dest_dir_path + "Other\n"), std::string::npos);
  EXPECT_EQ(text.find("Install Path:" + in.dest_dir_path + "Resources\n"),
            text.rfind("Install Path:" + in.dest_dir_path + "Resources\n"))
      << "the wanted-file step stops at its first failure";
  EXPECT_NE(text.find("Install Path:" + in.dest_dir_path + "Resources/preferences\n"),
            std::string::npos);
}

TEST_F(Folders, FrameworkEntriesThatShouldBeLinksMakeWay) {
  in.dest_dir_path = dir + "Nimbrel/";
  const std::string vyko = in.dest_dir_path + "Resources/plugins/VYKO.framework/";
  const std::string widgets = in.dest_dir_path + "Resources/plugins/NBWidgets.framework/";
  run_command("mkdir -p '" + vyko + "Versions/Current' '" + vyko + "Resources' '" + widgets +
              "Versions/A' && ln -s A '" + widgets + "Versions/Current' && ln -s Versions/A/R '" +
              widgets + "Resources'");
  make_dirs(in);
  EXPECT_TRUE(is_dir(vyko + "Versions/_Current"));
  EXPECT_TRUE(is_dir(vyko + "_Resources"));
  char text[16] = {};
  EXPECT_EQ(readlink((widgets + "Versions/Current").c_str(), text, sizeof text), 1);  // a link
  EXPECT_FALSE(is_dir(widgets + "Versions/_Current"));
  EXPECT_FALSE(is_dir(widgets + "_Resources"));
  EXPECT_EQ(failures(), 0);
}

TEST_F(Folders, TheDestinationIsAbsoluteEndsInASlashAndIsNeverTheRoot) {
  struct {
    std::string in, out;
    bool ok;
  } cases[] = {{"/a/b", "/a/b/", true}, {"/a/b/", "/a/b/", true}, {"", "", false},
               {"/", "/", false},       {"//", "//", false},      {"rel/x", "rel/x", false}};
  for (const auto& c : cases) {
    std::string p = c.in;
    EXPECT_EQ(usable_dest_dir(p), c.ok) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
}

// The home folder, however it is named, and every folder that holds it are
// refused as the root is, and so is a destination too long for any file of
// a release; a folder inside the home folder is taken.
TEST_F(Folders, TheHomeFolderAndFoldersThatHoldItAndOverlongPathsAreRefused) {
  const char* old_home = getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  run_command("mkdir -p '" + dir + "real/me/Documents' && ln -s real/me '" + dir + "link' && : >'" +
              dir + "afile' && ln -s afile '" + dir + "tofile' && ln -s real/me/Documents '" +
              dir + "todir'");
  const std::string home = dir + "real/me";
  const std::string fits(kDestPathMost - 1 - home.size() - 1, 'n');
  struct {
    std::string home, path, why;  // why: "" taken
  } cases[] = {
      {home, home, "it is your home folder"},
      {home, home + "//", "it is your home folder"},
      {home + "/", "/" + home + "/Documents/..", "it is your home folder"},
      {home, dir + "link/", "it is your home folder"},
      {dir + "link", home + "/", "it is your home folder"},  // HOME itself through a link
      {home, home + "/new/..", "it is your home folder"},     // a folder still to make
      {home, dir + "real", "it holds your home folder"},
      {home, dir + "real//", "it holds your home folder"},
      {home, dir, "it holds your home folder"},
      {home, "/", "it is the root folder"},
      {home, home + "/Nimbrel", ""},
      {home, home + "/Documents/", ""},
      {home, dir + "link/Nimbrel/", ""},
      {home, dir + "real/meme/", ""},  // a name that starts with the home folder's
      {home, home + "/" + fits, ""},   // with its "/", the most a destination may have
      {home, home + "/" + fits + "n", "characters long"},
      {home, "/" + std::string(PATH_MAX, 'n'), "characters long"},
      {home, dir + "afile", dir + "afile is a file, not a folder"},
      {home, dir + "afile/", dir + "afile is a file, not a folder"},
      {home, dir + "afile/sub/deeper", dir + "afile is a file, not a folder"},
      {home, dir + "afile/..", dir + "afile is a file, not a folder"},
      {home, dir + "tofile/sub", dir + "tofile is a file, not a folder"},  // named as given
      {home, dir + "todir", ""},
      {home, dir + "todir/new/", ""},
      {home, dir + "real/new\t", "a control character"},
      {home, dir + "real/new\nline/", "a control character"},
      {home, dir + "real/new\x7f", "a control character"},
  };
  for (const auto& c : cases) {
    setenv("HOME", c.home.c_str(), 1);
    std::string p = c.path, why;
    const bool ok = usable_dest_dir(p, &why);
    EXPECT_EQ(ok, c.why.empty()) << c.path.substr(0, 80) << " HOME=" << c.home;
    if (!c.why.empty()) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.path.substr(0, 80) << ": " << why;
      EXPECT_EQ(p, c.path);
    } else {
      EXPECT_EQ(p.back(), '/');
    }
  }
  if (old_home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(Folders, LinksThatLeadOutOfTheDestinationAreSeen) {
  in.dest_dir_path = dir + "dest/";
  run_command("mkdir -p '" + in.dest_dir_path + "a/b' '" + dir +
              "outside' && ln -s ../../outside '" + in.dest_dir_path + "a/out' && ln -s b '" +
              in.dest_dir_path + "a/in'");
  struct {
    std::string path;
    int depth;
  } cases[] = {{"top.txt", 0},          {"a/file", 1},      {"a/b/file", 2},
               {"a/b/new/deeper/x", 2},  // the nearest folder that exists
               {"a/in/file", 2},        {"a/out/file", -1}, {"a/out/new/x", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(depth_in_dest(in, in.dest_dir_path + c.path), c.depth) << c.path;
    EXPECT_EQ(inside_dest(in, in.dest_dir_path + c.path), c.depth >= 0) << c.path;
  }
  EXPECT_FALSE(inside_dest(in, dir + "elsewhere/x"));
  // A wanted file's folder behind such a link is not made.
  add("All/a/out/made/x", std::string(32, 'a'));
  make_dirs(in);
  EXPECT_FALSE(is_dir(dir + "outside/made"));
}

}  // namespace
