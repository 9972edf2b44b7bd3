/*
 * Gives test programs scratch folders, file and shell helpers, and disks mounted for a test's
 * duration. make_temp_dir records each folder with the process that made it, and a global gtest
 * environment calls remove_temp_dirs when the program ends normally; that deletes only this
 * process's folders and then runs the removers registered through also_remove_with_temp_dirs.
 * death_dir hands one folder from a death test's parent to its child through an environment
 * variable. small_disk and exfat_disk mount only when run as root and the machine allows it, and
 * otherwise keep the reason in why_not_.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace testing_support {

namespace {

struct made_folder {
  std::string path;
  pid_t owner;
};

std::vector<made_folder>& made_folders() {
  static std::vector<made_folder> folders;
  return folders;
}

std::vector<void (*)()>& more_scratch() {
  static std::vector<void (*)()> removers;
  return removers;
}

// Scratch folders go when the test program ends normally, with what the
// higher layers' support pieces registered (the shell's private temporary
// folder). Only the process that made
// a folder removes it: a death test's child shares the list but not the folder.
class ScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override { remove_temp_dirs(); }
};

// The comma expression turns the registration into a bool, so it runs during static
// initialisation, before any test.
const bool registered = (::testing::AddGlobalTestEnvironment(new ScratchCleanup), true);

}  // namespace

void remove_temp_dirs() {
  std::error_code ignored;
  // A death test's child inherits the list with the parent's pid in it, so the owner check keeps
  // the child from deleting folders the parent still uses.
  for (const made_folder& f : made_folders())
    if (f.owner == getpid()) std::filesystem::remove_all(f.path, ignored);
  // Cleared so that a later call does not try the same paths again.
  made_folders().clear();
  for (void (*remove)() : more_scratch()) remove();
}

void also_remove_with_temp_dirs(void (*remove)()) { more_scratch().push_back(remove); }

std::string make_temp_dir(const std::string& tag) {
  (void)registered;
  const char* tmp = getenv("TMPDIR");
  // TMPDIR counts only when set and non-empty; mkdtemp rewrites the six X's in place, which is why
  // it is given templ's own buffer.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbrel-test-" + tag + "-XXXXXX";
  // On failure nothing is recorded and the caller gets an empty string.
  if (!mkdtemp(&templ[0])) return "";
  made_folders().push_back({templ, getpid()});
  // The trailing slash lets callers append names directly, e.g. dir + "child.txt".
  return templ + "/";
}

std::string death_dir(const char* tag) {
  const std::string var = std::string("NIMBREL_DEATH_DIR_") + tag;
  // A process that inherits the environment after the first call gets the same folder back, so the
  // parent can read what the child wrote there.
  if (const char* d = getenv(var.c_str())) return d;
  std::string dir = make_temp_dir(tag);
  setenv(var.c_str(), dir.c_str(), 1);
  return dir;
}

void isolate_home(const std::string& dir) {
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Only standard output is captured; status becomes the exit code, or -1 when popen fails or the
// command did not exit normally.
std::string run_command(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string md5sum_of(const std::string& bytes) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), and printf %s keeps any % or
  // backslash in the bytes literal; the first 32 characters are the hex digest.
  for (char c : bytes) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return run_command("printf %s " + quoted + " | md5sum").substr(0, 32);
}

small_disk::small_disk(const std::string& path, const std::string& size) : path_(path) {
  if (geteuid() != 0) {
    why_not_ = "mounting a small tmpfs needs root";
    return;
  }
  mkdir(path.c_str(), 0755);
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
    why_not_ = std::string("this machine does not let us mount a tmpfs: ") + strerror(errno);
}

bool small_disk::make_read_only() {
  if (!mounted()) return false;
  // If the remount fails, the mount is detached lazily and the reason kept, so the caller gets
  // false.
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
  umount2(path_.c_str(), MNT_DETACH);
  why_not_ = std::string("this machine does not let us make a tmpfs read-only: ") + strerror(errno);
  return false;
}

small_disk::~small_disk() {
  if (mounted()) umount2(path_.c_str(), MNT_DETACH);
}

exfat_disk::exfat_disk(const std::string& folder, const std::string& path, const std::string& size)
    : path_(path) {
  if (geteuid() != 0) {
    why_not_ = "an exFAT disk on a loop device needs root";
    return;
  }
  int status = 0;
  // command -v fails when any one of the three tools is missing.
  run_command("command -v mkfs.exfat mount.exfat-fuse losetup >/dev/null", &status);
  if (status != 0) {
    why_not_ = "mkfs.exfat, mount.exfat-fuse or losetup is missing (tools/setup.sh installs them)";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not_ = std::string("FUSE cannot be used here: /dev/fuse: ") + strerror(errno);
    return;
  }
  const std::string image = folder + "exfat.img";
  std::string out = run_command(
      "truncate -s " + size + " '" + image + "' && mkfs.exfat '" + image + "' 2>&1", &status);
  if (status != 0) {
    why_not_ = "mkfs.exfat failed: " + out;
    return;
  }
  // A plain file is refused ("Block device required"): a loop device
  // stands for it.
  out = run_command("losetup -f --show '" + image + "' 2>&1", &status);
  if (status != 0 || out.compare(0, 9, "/dev/loop") != 0) {
    why_not_ = "no loop device can be used here: " + out;
    return;
  }
  loop_ = out.substr(0, out.find('\n'));
  mkdir(path.c_str(), 0755);
  out = run_command("mount.exfat-fuse -o rw '" + loop_ + "' '" + path + "' 2>&1", &status);
  if (status != 0) {
    why_not_ = "exfat-fuse could not mount " + loop_ + ": " + out;
    return;
  }
  mounted_ = true;
}

exfat_disk::~exfat_disk() {
  // The daemon lets go of the loop device once unmounted; a busy mount is
  // detached lazily rather than left behind.
  if (mounted_ && umount2(path_.c_str(), 0) != 0) umount2(path_.c_str(), MNT_DETACH);
  // loop_ is set only once losetup succeeded, so the device is released even when the mount
  // failed.
  if (!loop_.empty()) run_command("losetup -d '" + loop_ + "' 2>/dev/null");
}

}  // namespace testing_support
