// The start of the run: the installer's globals, its preference keys and
// defaults, and the destination from the command line, the preferences or
// the folder dialog.
#include "installer/start.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/alert.h"
#include "core/globals.h"
#include "core/prefs.h"
#include "installer/app.h"
#include "installer/ins_texes.h"
#include "installer/paths.h"
#include "installer/question.h"
#include "installer/sizes.h"
#include "installer/update/decisions.h"
#include "installer/update/folders.h"
#include "installer/update/hooks.h"
#include "installer/update/manifest.h"
#include "installer/update/transfer.h"
#include "net/http.h"
#include "platform/dialogs/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "widgets/hooks.h"

install_state g_install(stg);

std::string& dest_dir_path = g_install.dest_dir_path;
std::string& temp_path = g_install.temp_path;
std::string& install_name = g_install.install_name;
std::string& crnt_file_name = g_install.crnt_file_name;
std::string& crnt_file_path = g_install.crnt_file_path;
std::string (&server_name)[kMirrorCount] = g_install.server_name;
std::string (&server_path)[kMirrorCount] = g_install.server_path;
std::string (&server_desc)[kMirrorCount] = g_install.server_desc;
next_struct& next = g_install.next;
std::set<std::string>& deleted_files = g_install.deleted_files;
int& this_install_has_exes = g_install.this_install_has_exes;
std::vector<file_history_struct>& sim_info = g_install.sim_info;
std::string& manifest_problem = g_install.manifest_problem;

// Empty on purpose: the installer shows no bar menus.
void APP_handlemenu(int /*item*/) {}

void APP_register_hooks() {
  g_app_hooks.update = APP_update;
  g_app_hooks.handlemenu = APP_handlemenu;
  g_app_hooks.load_images = recall_ins_texes;
  g_app_hooks.ready_fds = APP_ready_fds;
  g_app_hooks.stop = [] { install_stop(g_install); };
  g_engine_hooks.dir_progress = dir_progress_frame;
  g_engine_hooks.select_alert = question_window;
}

// Empty on purpose: the installer binds nothing to function keys.
void function_key(int /*key*/) {}

int path_is_to_a_sim() { return folder_holds_installation(dest_dir_path) ? 1 : 0; }

namespace {

// Where a destination was set, as the log and the refusal's alert name it.
struct dest_source {
  const char* log_name;
  const char* headline;
};
const dest_source kFromDialog = {"the folder dialog",
                                 "I can not install Nimbrel to the folder you picked."};
const dest_source kFromOption = {"-path",
                                 "I can not install Nimbrel to the folder given with -path."};
const dest_source kFromPrefs = {
    "the preferences", "I can not install Nimbrel to the folder saved in your preferences."};

// One line for each destination refused where it was set: what it was,
// where it came from, why, and what is kept instead.
void log_refused_dest(const std::string& path, const dest_source& from, const std::string& why,
                      const std::string& kept) {
  xer << "Not installing to " << dest_for_log(path) << " from " << from.log_name << ": " << why
      << "; keeping " << kept << "\n";
}

using alert_lines = std::array<std::string, 4>;

// The refusal in the same words wherever the destination was set: where,
// the folder, why, and what now. within: the refused folder is the one made
// inside the folder the user picked.
alert_lines refused_dest_lines(const dest_source& from, const std::string& refused,
                               const std::string& why, const std::string& what_now,
                               bool within = false) {
  return {from.headline, "Folder: " + dest_for_log(refused, kDestAlertLength),
          (within ? "The folder for Nimbrel inside the one you picked can not be used: "
                  : "It can not be used: ") +
              why + ".",
          what_now};
}

// Refused at start-up, the destination falls back on a folder the user did
// not name: the alert names it, or INSTALL would go there unannounced.
alert_lines refused_at_start_lines(const dest_source& from, const std::string& refused,
                                   const std::string& why, const std::string& kept) {
  return refused_dest_lines(
      from, refused, why,
      "I keep the folder " + dest_for_log(kept, kDestAlertLength) + " in its place.");
}

// Returning to the main window: shown before its first frame, the alert is
// dismissed before anything on the main screen can be clicked. The log has
// the refusal while the alert waits.
void show_refused_dest(const alert_lines& lines) {
  xer.flush();
  MACIBM_alert(wind_main, lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str(),
               t_alert);
}

}  // namespace

int pick_dest_path() {
  std::string path = dest_dir_path;
  if (!GetFilePathFromUser(choose_folder,
                           "Pick a folder to install Nimbrel to! Be sure to pick your existing "
                           "folder if you already have one!",
                           "This is my Nimbrel destination", 1, dest_dir_path.c_str(), path))
    return 0;
  const std::string before = dest_dir_path;
  dest_dir_path = path;
  if (dest_dir_path != "/") dest_dir_path += "/";
  const bool within = !path_is_to_a_sim();
  if (within) {
    dest_dir_path += "Nimbrel";
    dest_dir_path += "/";
  }
  std::string why;
  if (!usable_dest_dir(dest_dir_path, &why)) {
    const std::string refused = dest_dir_path;
    log_refused_dest(refused, kFromDialog, why, before);
    dest_dir_path = before;
    // The user picked the folder that holds it: the length they are told of
    // is of a path they never saw.
    show_refused_dest(
        refused_dest_lines(kFromDialog, refused, why, "Please pick another folder.", within));
    return 0;
  }
  return 1;
}

static void set_stg_defaults() {
  stg.dir_state = dir_fetching;
  // The files of the platform the program runs on.
  stg.download_os = platform_linux;
  stg.install_phase = phase_idle;
  stg.download_error = 0;
  stg.install_error = 0;
  stg.server_count = -1;
  stg.server_index = 0;
  stg.file_action = action_skipped;
  stg.file_fraction = 0.0f;
  stg.use_max_cpu = 0;
  stg.rename_folder = 1;
  stg.stream_count = 0;
  stg.always_ask_dir = 0;
  stg.down_req = 0.0f;
  stg.disk_req = 0.0f;
  stg.fetch_req = 0;
  stg.delete_req = 0;
  stg.tidy_req = 0;
}

namespace {

int installer_prefs_path(std::string& path) {
  std::string folder;
  if (int err = get_OS_abs_path(os_dir_prefs, folder)) return err;
  path = folder + "Nimbrel Installer.prf";
  return 0;
}

void installer_prefs_io(scan_class& scan) {
  scan.int_io(&stg.use_max_cpu, "_use_max_cpu");
  scan.int_io(&stg.rename_folder, "_rename_folder");
  scan.int_io(&stg.stream_count, "_stream_count");
  scan.int_io(&stg.log_actions, "_log_actions");
  scan.int_io(&stg.always_ask_dir, "_always_ask_dir");
  scan.str_io(&dest_dir_path, "_dest_dir_path");
}

}  // namespace

void APP_register_prefs() {
  pref.set_path(pref_set_installer, installer_prefs_path);
  pref.add_keys(pref_set_installer, installer_prefs_io);
  http_register_prefs(pref_set_installer);
}

void APP_start_run(int argc, const char** argv) {
  static const char* const labels[5] = {
      "os_dir_this_app\t\t=", "os_dir_desktop\t\t=", "os_dir_default_apps\t=", "os_dir_temp\t\t\t=",
      "os_dir_prefs\t\t\t="};
  int temp_error = 0;
  for (int which = os_dir_this_app; which <= os_dir_prefs; ++which) {
    std::string folder;
    const int err = get_OS_abs_path(which, folder);
    if (which == os_dir_temp) {
      temp_error = err;
      temp_path = folder;
    }
    xer << labels[which] << folder << (which == os_dir_prefs ? "\n\n" : "\n");
  }
  // Without one the downloads and the manifest would land wherever the run
  // stands, the program's own folder, and stay there.
  if (temp_error) {
    const std::string folder = "Folder: " + g_folders.temp_fallback;
    const std::string error = std::string("Error: ") + strerror(temp_error);
    MACIBM_alert(wind_startup,
                 "I could not make a temporary folder for the installer, so it cannot run.",
                 folder.c_str(), error.c_str(),
                 "Make sure that folder exists and that you can write to it.", t_exit);
  }

  // The home folder, not the root the applications folder would give: a
  // user cannot write beside the system's own folders.
  const std::string default_dest = PLAT_home_folder() + "Nimbrel" + "/";
  dest_dir_path = default_dest;
  xer << "dest_dir_path=" << dest_dir_path << "\n";

  install_name = "Not Yet Scanned";
  set_stg_defaults();
  APP_register_prefs();
  pref.IO_set(pref_set_installer, 0);
  // Neither an empty folder, a relative one, one too long, the root nor the
  // home folder: files must never land beside the system's own folders or
  // the user's.
  std::string why;
  std::string prefs_refused, prefs_why;
  if (!usable_dest_dir(dest_dir_path, &why)) {
    log_refused_dest(dest_dir_path, kFromPrefs, why, default_dest);
    prefs_refused = dest_dir_path;
    prefs_why = why;
    dest_dir_path = default_dest;
  }
  // Four download slots: 0 keeps the automatic count.
  stg.stream_count = stg.stream_count < 0 ? 0 : std::min(stg.stream_count, kStreams);
  xer << "After searching, I think that dvd_path=" << dvd_path << "\n";

  // An empty argument names no folder. Without its "/" every file would
  // land beside the folder, not in it.
  const bool option_given = argc >= 3 && std::string(argv[1]) == "-path" && argv[2][0] != '\0';
  std::string option_dest = option_given ? argv[2] : "";
  const bool option_usable = option_given && usable_dest_dir(option_dest, &why);
  // A folder that -path names in its place makes the preferences' folder
  // play no part in this run, and the preferences take it at the end.
  if (!prefs_refused.empty() && !option_usable)
    show_refused_dest(refused_at_start_lines(kFromPrefs, prefs_refused, prefs_why, dest_dir_path));
  if (option_usable) {
    dest_dir_path = option_dest;
  } else if (option_given) {
    log_refused_dest(option_dest, kFromOption, why, dest_dir_path);
    // Whoever typed the option may be watching the terminal, not the window.
    const alert_lines lines = refused_at_start_lines(kFromOption, option_dest, why, dest_dir_path);
    for (const std::string& line : lines) fprintf(stderr, "%s\n", line.c_str());
    fflush(stderr);
    show_refused_dest(lines);
  } else if (stg.always_ask_dir) {
    pick_dest_path();
  }
  xer.flush();
}
