// The start of the run: the destination folder from the defaults, "-path",
// the preferences and the folder dialog (a recording zenity stands in), and
// the installer's path helpers.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/alert.h"
#include "core/cmdline.h"
#include "core/globals.h"
#include "installer/start.h"
#include "installer/update/folders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

namespace {

class Start : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temporary folder with home, config and bin subfolders. HOME and
    // XDG_CONFIG_HOME point into it, so the default destination and the preferences folder are
    // both inside it.
    folder_ = make_temp_dir("start");
    run_command("mkdir -p '" + folder_ + "home' '" + folder_ + "config' '" + folder_ + "bin'");
    setenv("HOME", (folder_ + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "config").c_str(), 1);
    old_path_ = testing_support::stand_in_on_path(
        folder_ + "bin", "zenity",
        "#!/bin/sh\n"
        "echo called >> \"$(dirname \"$0\")/calls\"\n"
        "cat \"$(dirname \"$0\")/answer\" 2>/dev/null\n"
        "exit \"$(cat \"$(dirname \"$0\")/status\" 2>/dev/null || echo 0)\"\n");
    // The log goes to Log.txt in the temporary folder, and tests read it back after xer.flush().
    xer.open(folder_ + "Log.txt");
  }
  void TearDown() override {
    xer.close();
    setenv("PATH", old_path_.c_str(), 1);
    run_command("rm -rf '" + folder_ + "'");
  }
  // Sets what the next dialog run prints and its exit status. The tests use status 0 for a pick,
  // and status 1 with an empty answer for a cancelled dialog.
  void answer(const std::string& path, int status) {
    write_file(folder_ + "bin/answer", path + "\n");
    write_file(folder_ + "bin/status", std::to_string(status));
  }
  int dialog_calls() {
    std::string calls = read_file(folder_ + "bin/calls");
    // Every run adds exactly "called\n", 7 characters, so three runs leave 21 characters and give
    // 3.
    return static_cast<int>(calls.size() / 7);
  }
  void start(std::initializer_list<const char*> args) { start_with(args); }
  // Templated so that both brace lists and vectors of C strings can be passed. argv[0] is the
  // program name, and cmdline is cleared and then filled from the same argv that APP_start_run
  // receives.
  template <class List>
  void start_with(const List& args) {
    std::vector<const char*> argv = {"nimbrel_installer"};
    argv.insert(argv.end(), args.begin(), args.end());
    cmdline.clear();
    cmdline.init_unix(static_cast<int>(argv.size()), argv.data());
    APP_start_run(static_cast<int>(argv.size()), argv.data());
  }
  // Names are appended to base as they stand, so base needs its closing slash. mkdir -p also makes
  // base itself.
  void make_folders(const std::string& base, std::initializer_list<const char*> names) {
    for (const char* n : names) run_command("mkdir -p '" + base + n + "'");
  }
  std::string folder_, old_path_;
};

TEST_F(Start, DestinationFromDefaultsPathOptionAndPreferences) {
  struct {
    std::initializer_list<const char*> args;
    std::string want;  // "~" stands for the home folder
    int dialogs;
  } cases[] = {
      {{}, "~/Nimbrel/", 0},
      {{"-path", "/x/Sim"}, "/x/Sim/", 0},  // the "/" is added
      {{"-path", "/x/Sim/"}, "/x/Sim/", 0},
      {{"-path", "/x/Sim", "--pref:_always_ask_dir=1"}, "/x/Sim/", 0},  // no dialog with -path
      {{"-path"}, "~/Nimbrel/", 0},                                     // ignored alone
      {{"-path", ""}, "~/Nimbrel/", 0},  // an empty folder is no folder, never the root
      {{"-path", "", "--pref:_always_ask_dir=1"}, "/picked/Nimbrel/", 1},
      {{"--pref:_dest_dir_path="}, "~/Nimbrel/", 0},
      {{"--pref:_dest_dir_path=/y/Sim"}, "/y/Sim/", 0},
      {{"--pref:_always_ask_dir=1", "-path"}, "/picked/Nimbrel/", 1},  // not first: no -path
      {{"--pref:_always_ask_dir=1"}, "/picked/Nimbrel/", 1},
  };
  const std::string home = folder_ + "home/";
  int calls = 0;
  answer("/picked", 0);
  for (auto& c : cases) {
    start(c.args);
    // For "~/Nimbrel/", substr(2) gives "Nimbrel/", so the expected value is folder_ +
    // "home/Nimbrel/". Values not starting with "~" are compared as they stand.
    std::string want = c.want[0] == '~' ? home + c.want.substr(2) : c.want;
    EXPECT_EQ(dest_dir_path, want);
    calls += c.dialogs;
    EXPECT_EQ(dialog_calls(), calls);
  }
  // These settings are checked once, after the last case, so they are the values left by the run
  // given only "--pref:_always_ask_dir=1".
  EXPECT_EQ(stg.download_os, 3);
  EXPECT_EQ(stg.server_count, -1);
  EXPECT_EQ(stg.rename_folder, 1);
  EXPECT_EQ(stg.file_action, 3);
  EXPECT_EQ(install_name, "Not Yet Scanned");
}

TEST_F(Start, LogsTheSystemFoldersAndTheDestination) {
  start({});
  xer.flush();
  std::string log = read_file(folder_ + "Log.txt");
  // Each label must appear with a tab run and "=", and all but the preferences folder must be
  // followed by an absolute path.
  for (const char* label :
       {"os_dir_this_app\t\t=/", "\nos_dir_desktop\t\t=/", "\nos_dir_default_apps\t=/",
        "\nos_dir_temp\t\t\t=/", "\nos_dir_prefs\t\t\t="})
    EXPECT_NE(log.find(label), std::string::npos) << label;
  // The preferences folder is XDG_CONFIG_HOME with a slash added. A blank line follows it, and
  // then the default destination under the temporary HOME.
  EXPECT_NE(log.find("os_dir_prefs\t\t\t=" + folder_ + "config/\n\ndest_dir_path=" + folder_ +
                     "home/Nimbrel/\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("After searching, I think that dvd_path=\n"), std::string::npos);
  EXPECT_EQ(temp_path.back(), '/');
}

// A picked folder is used as it is only when it has Resources, Airfoils, Instructions and Output
// as folders. Names that merely contain those words, or an Output that is a file, get a Nimbrel
// folder made inside, as the root does.
TEST_F(Start, PickedFolderGetsAProductFolderUnlessItHoldsAnInstallation) {
  const std::string sims = folder_ + "My Sims";
  const std::string old = folder_ + "Old Sim";
  make_folders(old + "/", {"Resources", "Airfoils", "Instructions", "Output"});
  // Folders whose names only hold an installation's: the user's own.
  const std::string mine = folder_ + "Mine";
  make_folders(mine + "/", {"Old Resources", "My Airfoils", "Instructions", "Output backup"});
  const std::string partial = folder_ + "Partial";
  make_folders(partial + "/", {"Resources", "Airfoils", "Instructions"});
  write_file(partial + "/Output", "a file, not a folder");
  run_command("mkdir -p '" + sims + "'");
  struct {
    std::string chosen;
    std::string want;
  } cases[] = {
      {sims, sims + "/Nimbrel/"},
      {old, old + "/"},
      {mine, mine + "/Nimbrel/"},
      {partial, partial + "/Nimbrel/"},
      {"/", "/Nimbrel/"},
  };
  for (auto& c : cases) {
    answer(c.chosen, 0);
    // The destination is reset before each pick, so a value left from the previous case can not
    // make a check pass.
    dest_dir_path = "/before/";
    EXPECT_EQ(pick_dest_path(), 1);
    EXPECT_EQ(dest_dir_path, c.want);
  }
  // A cancelled dialog returns 0 and leaves the destination as it was.
  answer("", 1);
  dest_dir_path = "/before/";
  EXPECT_EQ(pick_dest_path(), 0);
  EXPECT_EQ(dest_dir_path, "/before/");
}

TEST_F(Start, ADestinationIsAbsoluteAndNeverTheRootAndStreamsAreAtMostFour) {
  const std::string fallback = folder_ + "home/Nimbrel/";
  struct {
    std::initializer_list<const char*> args;
    std::string want;
  } cases[] = {
      {{"-path", "relative/Sim"}, fallback},
      {{"-path", "/"}, fallback},
      {{"-path", "//"}, fallback},
      {{"--pref:_dest_dir_path=/"}, fallback},
      {{"--pref:_dest_dir_path=rel"}, fallback},
      {{"--pref:_dest_dir_path=/x/y"}, "/x/y/"},
      {{"-path", "/", "--pref:_dest_dir_path=/p/"}, "/p/"},  // the preference stays
  };
  for (auto& c : cases) {
    start(c.args);
    EXPECT_EQ(dest_dir_path, c.want) << *c.args.begin();
  }
  // Stream counts are held to 0 through 4: 9 becomes 4, -2 becomes 0, and 3 stays 3.
  for (auto [text, count] : {std::pair<const char*, int>{"--pref:_stream_count=9", 4},
                             {"--pref:_stream_count=-2", 0},
                             {"--pref:_stream_count=3", 3}}) {
    start({text});
    EXPECT_EQ(stg.stream_count, count) << text;
  }
}

// Where a destination is set (the preferences, "-path", the folder dialog),
// the home folder, a folder that holds it, a path too long for any file of a
// release, one beneath a file and one with a tab or a line end in it are
// refused where they are set: the folder before is kept, the log names the
// refused folder (on one line) and why, and the dialog's refusal is shown.
TEST_F(Start, TheHomeFolderAndOverlongDestinationsAreRefusedWhereTheyAreSet) {
  const std::string home = folder_ + "home";
  const std::string fallback = home + "/Nimbrel/";
  // This is 601 characters, and 602 with the closing slash, as the expected log says.
  const std::string too_long = "/" + std::string(600, 'x');
  // 2 << 20 is 2097152, so with its leading slash the path is 2097153 characters long and the log
  // names 2097154.
  const std::string huge = "/" + std::string(2 << 20, 'x');
  const std::string pref_home = "--pref:_dest_dir_path=" + home + "//";
  const std::string pref_holder = "--pref:_dest_dir_path=" + folder_;
  write_file(folder_ + "afile", "");
  struct {
    std::vector<std::string> args;
    std::string want, logged;
    // When not empty, this is written as the _dest_dir_path line of the settings file. Otherwise
    // the file is written empty, so a previous case's line is not read again.
    std::string settings = "";  // the settings file's destination line, when it has one
  } cases[] = {
      {{"-path", home}, fallback, "from -path: it is your home folder; keeping " + fallback},
      {{"-path", home + "//"}, fallback, "it is your home folder"},
      {{"-path", folder_}, fallback, "it holds your home folder"},
      {{"-path", too_long}, fallback, "from -path: with its closing slash its path is 602 characters long"},
      {{"-path", home, "--pref:_dest_dir_path=/p/"}, "/p/", "; keeping /p/\n"},
      {{"-path", folder_ + "new\nline"}, fallback,
       "Not installing to " + folder_ + "new?line from -path: it holds a control character"},
      {{"-path", folder_ + "afile/Sim"}, fallback,
       "from -path: " + folder_ + "afile is a file, not a folder; keeping " + fallback},
      {{pref_home}, fallback, "from the preferences: it is your home folder"},
      {{pref_holder}, fallback, "it holds your home folder"},
      {{}, fallback,
       "from the preferences: with its closing slash its path is " +
           std::to_string(huge.size() + 1) + " characters",
       huge},
      {{}, fallback, "from the preferences: it holds a control character", folder_ + "kept/\t"},
  };
  for (auto& c : cases) {
    std::vector<const char*> args;
    for (const std::string& a : c.args) args.push_back(a.c_str());
    // The log is closed and opened again before each case and read back only after a flush.
    xer.close();
    xer.open(folder_ + "Log.txt");
    write_file(folder_ + "config/Nimbrel Installer.prf",
               c.settings.empty() ? "" : "I\n9001 version\n_dest_dir_path " + c.settings + "\n");
    start_with(args);
    // Failure messages name the first argument, or the settings file when there are none.
    const std::string what = c.args.empty() ? "the settings file" : c.args[0];
    EXPECT_EQ(dest_dir_path, c.want) << what;
    xer.flush();
    const std::string log = read_file(folder_ + "Log.txt");
    EXPECT_NE(log.find(c.logged), std::string::npos) << what << "\n" << log.substr(0, 3000);
    // The 2097153-character path must not be copied whole into the log.
    EXPECT_LT(log.size(), 10000u) << "the log names a long folder by its start and length";
  }

  // The dialog: the home folder picked where it holds an installation, and
  // a folder whose product folder would be too long.
  make_folders(home + "/", {"Airfoils", "Instructions", "Output", "Resources"});
  // This is 496 characters. The Nimbrel folder made inside it, "/ppp…/Nimbrel/", is 505
  // characters, and the test expects that to be refused.
  const std::string long_pick = "/" + std::string(495, 'p');
  for (const std::string& picked : {home, long_pick}) {
    xer.close();
    xer.open(folder_ + "Log.txt");
    answer(picked, 0);
    dest_dir_path = "/before/";
    EXPECT_EQ(pick_dest_path(), 0) << picked.substr(0, 80);
    EXPECT_EQ(dest_dir_path, "/before/");
    xer.flush();
    const std::string log = read_file(folder_ + "Log.txt");
    EXPECT_NE(log.find("from the folder dialog: "), std::string::npos) << log;
    EXPECT_NE(log.find("I can not install Nimbrel to the folder you picked."), std::string::npos)
        << log;
    // The length told is of the folder made inside the one picked: it says so.
    EXPECT_EQ(log.find("The folder for Nimbrel inside the one you picked") != std::string::npos,
              picked == long_pick)
        << log;
  }
}

// Each alert is recorded as its four lines, then the window and the type as decimal strings, the
// same layout the expected cases build.
std::vector<std::vector<std::string>> g_alerts;
// The third argument is not recorded.
void record_alert(int window, const std::string (&lines)[4], const std::string&, int type) {
  g_alerts.push_back(
      {lines[0], lines[1], lines[2], lines[3], std::to_string(window), std::to_string(type)});
}

// A destination refused at start-up is an alert, back to the main window
// once dismissed, naming the folder refused, why and the folder kept; a
// refused -path also goes to standard error in the same words. A refused
// preference that a usable -path replaces plays no part in the run: no
// alert.
TEST_F(Start, ADestinationRefusedAtStartUpIsAnAlertNamingTheFolderKept) {
  const std::string home = folder_ + "home";
  const std::string fallback = home + "/Nimbrel/";
  const std::string too_long = "/" + std::string(600, 'x');
  const std::string pref_home = "--pref:_dest_dir_path=" + home + "//";
  const std::string option = "I can not install Nimbrel to the folder given with -path.";
  const std::string prefs = "I can not install Nimbrel to the folder saved in your preferences.";
  const std::string in_home = "It can not be used: it is your home folder.";
  const std::string keep_fallback = "I keep the folder " + fallback + " in its place.";
  using lines = std::vector<std::string>;
  struct {
    std::vector<std::string> args;
    std::vector<lines> alerts;
  } cases[] = {
      {{"-path", home}, {{option, "Folder: " + home, in_home, keep_fallback}}},
      {{"-path", too_long},
       {{option, "Folder: " + too_long.substr(0, 60) + "... (601 characters)",
         "It can not be used: with its closing slash its path is 602 characters long, and a "
         "destination may have at most " +
             std::to_string(kDestPathMost) + " so that the files of a release fit beneath it.",
         keep_fallback}}},
      {{"-path", home, "--pref:_dest_dir_path=/p/"},
       {{option, "Folder: " + home, in_home, "I keep the folder /p/ in its place."}}},
      {{pref_home}, {{prefs, "Folder: " + home + "//", in_home, keep_fallback}}},
      {{"-path", home, pref_home},
       {{prefs, "Folder: " + home + "//", in_home, keep_fallback},
        {option, "Folder: " + home, in_home, keep_fallback}}},
      {{"-path", "/x/Sim", pref_home}, {}},
      {{"-path", "/x/Sim"}, {}},
      {{}, {}},
  };
  // This swaps in record_alert for the rest of the test. The destructor puts the previous handler
  // back even when an ASSERT ends the test early.
  struct recording {
    alert_handler before = g_alert_hooks.show;
    recording() { g_alert_hooks.show = record_alert; }
    ~recording() { g_alert_hooks.show = before; }
  } recording;
  for (auto& c : cases) {
    std::vector<const char*> args;
    for (const std::string& a : c.args) args.push_back(a.c_str());
    std::string what = "arguments:";
    for (const std::string& a : c.args) what += " " + a.substr(0, 80);
    g_alerts.clear();
    // Standard error is captured only around the start of the run. Only the -path alert's four
    // lines, each ending in a line end, are expected there, so a preference alert adds nothing to
    // said_of_option.
    testing::internal::CaptureStderr();
    start_with(args);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_alerts.size(), c.alerts.size()) << what;
    std::string said_of_option;
    for (size_t i = 0; i < c.alerts.size(); ++i) {
      lines want = c.alerts[i];
      // Every alert is expected to name wind_main as its window and t_alert as its type.
      want.insert(want.end(), {std::to_string(wind_main), std::to_string(t_alert)});
      EXPECT_EQ(g_alerts[i], want) << what;
      if (want[0] == option)
        for (size_t l = 0; l < 4; ++l) said_of_option += want[l] + "\n";
    }
    EXPECT_EQ(printed, said_of_option) << what;
  }
}

// A session started without HOME still has a home folder: the account's.
// The default destination lies in it, never at the root.
TEST_F(Start, WithoutHomeTheDefaultDestinationIsInTheAccountsHomeFolder) {
  // The account's home folder is read from the password database before HOME is unset, and given a
  // closing slash if it has none.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  std::string account = user->pw_dir;
  if (account.back() != '/') account += '/';
  unsetenv("HOME");
  start({});
  EXPECT_EQ(dest_dir_path, account + "Nimbrel/");
}

// The first path component and its slash are dropped. "Linux/" becomes empty, "/abs" loses its
// empty first component, and a string with no slash, or an empty one, is left as it is.
TEST(TrimDestFolder, DropsThePlatformFolder) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"All/Resources/x.txt", "Resources/x.txt"},
               {"Linux/", ""},
               {"nofolder", "nofolder"},
               {"/abs", "abs"},
               {"", ""}};
  for (auto& c : cases) {
    std::string s = c.in;
    trim_dest_folder(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace
