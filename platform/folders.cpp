// The user's folders from the XDG variables and the home folder, and the
// run's private temporary folder, with the sweep of those that killed runs
// left behind.
#include "platform/folders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "Files/beneath.h"
#include "Files/io_utils.h"
#include "platform/shell.h"

folders_state g_folders;

static std::string home_folder() {
  const std::string home = user_home_folder();
  return home.empty() ? "/" : home;
}

static std::string with_slash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string PLAT_home_folder() { return with_slash(home_folder()); }

// The desktop folder from the user's XDG settings file, else ~/Desktop.
// Memory: one line of up to 1 KiB at a time (a longer one is read in
// pieces, none of which matches the key); time: one pass over the file.
static std::string desktop_folder() {
  std::string config = getenv("XDG_CONFIG_HOME") && *getenv("XDG_CONFIG_HOME")
                           ? getenv("XDG_CONFIG_HOME")
                           : home_folder() + "/.config";
  FILE* f = UTL_fopen_regular((config + "/user-dirs.dirs").c_str(), "r");
  std::string result = home_folder() + "/Desktop";
  if (f) {
    char line[1024];
    while (fgets(line, sizeof line, f)) {
      std::string s = line;
      const std::string key = "XDG_DESKTOP_DIR=\"";
      if (s.compare(0, key.size(), key) != 0) continue;
      size_t end = s.find('"', key.size());
      if (end == std::string::npos) continue;
      std::string v = s.substr(key.size(), end - key.size());
      if (v.compare(0, 5, "$HOME") == 0) v = home_folder() + v.substr(5);
      result = v;
    }
    fclose(f);
  }
  return result;
}

// [SECTION] The temporary folders of runs that ended without removing them

namespace {

const char kTempStem[] = "nimbrel-";
// Held locked by the run whose folder holds it, for the whole run. It is
// made and locked under the first name and only then takes the second, so
// that a sweep never finds it before it is locked.
const char kTempLockMaking[] = ".nimbrel-run.lock.new";
const char kTempLock[] = ".nimbrel-run.lock";

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock on the file in a new temporary folder, or -1 where there is none
// (a file system without locks): then the folder has no lock file, and no
// sweep ever takes it.
int lock_temp_folder(const std::string& folder) {
  const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return -1;
  int fd = openat(dir, kTempLockMaking, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int r = fd < 0 ? -1 : 0;
  while (r == 0 && (r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) r = 0;
  if (r != 0 || renameat(dir, kTempLockMaking, dir, kTempLock) != 0) {
    if (fd >= 0) {
      unlinkat(dir, kTempLockMaking, 0);
      close(fd);
    }
    fd = -1;
  }
  close(dir);
  return fd;
}

// Removes the folder `name` in the temporary folder `parent` when it is the
// temporary folder of one of our runs that no longer runs: a real folder of
// this user's holding our lock file, whose lock is free. The lock is held
// until the folder is gone, so that no other run sweeping takes it as well.
bool remove_if_run_ended(const std::string& parent, int parent_fd, const std::string& name) {
  const int dir = openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  bool removed = false;
  struct stat dir_st, lock_st, named;
  const int lock = openat(dir, kTempLock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fstat(dir, &dir_st) == 0 && S_ISDIR(dir_st.st_mode) && dir_st.st_uid == geteuid() &&
      lock >= 0 && fstat(lock, &lock_st) == 0 && S_ISREG(lock_st.st_mode) &&
      lock_st.st_uid == geteuid() && flock(lock, LOCK_EX | LOCK_NB) == 0 &&
      // Still where it was found: another sweep may have removed it meanwhile.
      fstatat(dir, kTempLock, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(named, lock_st) &&
      fstatat(parent_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_entry(named, dir_st)) {
    const int r = beneath_remove_tree(parent, name + "/", walk_no_links);
    removed = r == 0;
    xer << "Removing the temporary folder " << parent << name
        << "/, left by a run that ended without removing it (result=" << r << ").\n";
  }
  if (lock >= 0) close(lock);
  close(dir);
  return removed;
}

void sweep_ended_runs(const std::string& parent, const std::string& own) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, sizeof kTempStem - 1, kTempStem) == 0 && name != own) names.push_back(name);
  }
  for (const std::string& name : names) remove_if_run_ended(parent, dirfd(d), name);
  closedir(d);
}

// The run's private folder in parent (ending in "/"): 0, or the errno that
// stopped it. A private folder: fixed names in a shared /tmp would let
// another user plant links where we write.
int make_temp_folder(const std::string& parent) {
  std::string templ = parent + kTempStem + "XXXXXX";
  if (!mkdtemp(&templ[0])) return errno;
  g_folders.temp_folder = with_slash(templ);
  g_folders.temp_lock_fd = lock_temp_folder(templ);
  // A run killed mid-install leaves its folder, partial downloads and all:
  // the next one clears it.
  sweep_ended_runs(parent, templ.substr(parent.size()));
  return 0;
}

}  // namespace

// [SECTION] The folders

int PLAT_system_folder(int kind, std::string& out) {
  switch (kind) {
    case folder_app:
      MACIBM_set_app_path(out);
      return out.empty() ? ENOENT : 0;
    case folder_desktop:
      out = with_slash(desktop_folder());
      return 0;
    case folder_applications:
      out = PLAT_home_folder() + "Applications/";
      return 0;
    case folder_temp: {
      if (g_folders.temp_folder.empty()) {
        // A relative TMPDIR would resolve from the program's own folder
        // (the start-up moves there), so the run's files would land beside
        // the program: like one the folder cannot be made in, it is passed
        // over.
        const char* tmp = getenv("TMPDIR");
        int r = -1;  // none asked for
        if (tmp && *tmp) {
          r = tmp[0] == '/' ? make_temp_folder(with_slash(tmp)) : EINVAL;
          if (r != 0)
            xer << "Not making the temporary folder in TMPDIR=" << tmp << ": "
                << (tmp[0] == '/' ? strerror(r) : "not an absolute path") << "; making it in "
                << g_folders.temp_fallback << " instead.\n";
        }
        if (r != 0 && (r = make_temp_folder(with_slash(g_folders.temp_fallback))) != 0) {
          xer << "No temporary folder could be made in " << g_folders.temp_fallback << ": "
              << strerror(r) << ".\n";
          return r;
        }
      }
      out = g_folders.temp_folder;
      return 0;
    }
    case folder_prefs: {
      const char* cfg = getenv("XDG_CONFIG_HOME");
      std::string folder = cfg && *cfg ? cfg : home_folder() + "/.config";
      if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
      out = with_slash(folder);
      return 0;
    }
    default:
      return EINVAL;
  }
}

static int remove_entry(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }

void folders_state::reset() {
  // Removed while still locked, so that no sweep takes it meanwhile.
  if (!temp_folder.empty()) nftw(temp_folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  if (temp_lock_fd >= 0) close(temp_lock_fd);
  *this = folders_state();
}

void PLAT_remove_temp_folder() { g_folders.reset(); }
