// Making the destination and the standard folders, and the tests that keep
// every write and deletion of an install inside the destination.
#include "installer/update/folders.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "core/alert.h"
#include "core/globals.h"
#include "Files/beneath.h"
#include "Files/errors.h"
#include "Files/folder_list.h"
#include "Files/io_utils.h"
#include "installer/update/install.h"
#include "installer/update/transfer.h"

const char* const kFixedFolders[7] = {
    "Output",    "Output/FMS plans",     "Output/logbooks", "Output/movies", "Output/situations",
    "Resources", "Resources/preferences"};

// [SECTION] The destination

namespace {

// The real path the folder will have once made: the part that stands now
// with every link followed, the rest taken as written ("." and ".." of
// folders still to be made step as they will once made). "" when no part
// of it can be resolved. *not_folder: that standing part as written when it
// is no folder (links followed), where no folder could be made.
std::string real_dest_of(const std::string& path, std::string* not_folder) {
  std::vector<std::string> parts;
  std::vector<size_t> ends;  // where each part ends in path
  for (size_t at = 0; at < path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) {
      parts.push_back(path.substr(at, slash - at));
      ends.push_back(slash);
    }
    at = slash + 1;
  }
  std::string real = "/";
  size_t standing = 0;
  for (; standing < parts.size(); ++standing) {
    char resolved[PATH_MAX];
    const std::string next = (real == "/" ? real : real + "/") + parts[standing];
    if (!realpath(next.c_str(), resolved)) break;
    real = resolved;
  }
  struct stat st;
  if (standing > 0 && stat(real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    *not_folder = path.substr(0, ends[standing - 1]);
  for (size_t i = standing; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      const size_t slash = real.rfind('/');
      real.erase(slash == 0 ? 1 : slash);
      continue;
    }
    real += (real == "/" ? "" : "/") + parts[i];
  }
  return real;
}

}  // namespace

std::string dest_dir_problem(const std::string& path) {
  if (path.empty()) return "it names no folder";
  for (unsigned char c : path) {
    // Such a name could not be written back to the preferences, and a tab
    // or a line end in a folder's name is never what was meant.
    if (c < 0x20 || c == 0x7f) return "it holds a control character (a tab, a line end...)";
  }
  if (path[0] != '/') return "it is not a full path from the root folder";
  const size_t length = path.size() + (path.back() == '/' ? 0 : 1);
  // Said in words: the window's font has no double quote to set the "/" in.
  if (length > kDestPathMost)
    return "with its closing slash its path is " + std::to_string(length) +
           " characters long, and a destination may have at most " +
           std::to_string(kDestPathMost) + " so that the files of a release fit beneath it";
  if (path.find_first_not_of('/') == std::string::npos) return "it is the root folder";
  std::string home = user_home_folder();
  char resolved[PATH_MAX];
  if (!home.empty() && realpath(home.c_str(), resolved)) home = resolved;
  std::string not_folder;
  const std::string dest = real_dest_of(path, &not_folder);
  if (dest == "/") return "it is the root folder";
  if (!not_folder.empty())
    return dest_for_log(not_folder, kDestAlertLength) + " is a file, not a folder";
  if (home.empty() || home == "/") return "";
  if (dest == home) return "it is your home folder";
  if (home.compare(0, dest.size() + 1, dest + "/") == 0) return "it holds your home folder";
  return "";
}

bool usable_dest_dir(std::string& path, std::string* why) {
  const std::string problem = dest_dir_problem(path);
  if (why) *why = problem;
  if (!problem.empty()) return false;
  if (path.back() != '/') path += '/';
  return true;
}

bool folder_holds_installation(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<int> kinds;
  opensave_getitems(folder, list_every_kind, names, kinds);
  return names_hold_installation(names, kinds);
}

bool names_hold_installation(const std::vector<std::string>& names,
                             const std::vector<int>& kinds) {
  bool airfoils = false, instructions = false, output = false, resources = false;
  for (size_t i = 0; i < names.size() && i < kinds.size(); ++i) {
    if (kinds[i] != kind_folder) continue;
    const std::string& n = names[i];
    airfoils |= n == "Airfoils";
    instructions |= n == "Instructions";
    output |= n == "Output";
    resources |= n == "Resources";
  }
  return airfoils && instructions && output && resources;
}

std::string dest_for_log(const std::string& path, size_t most) {
  std::string shown = path.substr(0, most);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (path.size() <= most) return shown;
  return shown + "... (" + std::to_string(path.size()) + " characters)";
}

std::string dest_root(const install_state& in) { return app_path + in.dest_dir_path; }

bool dest_rel(const install_state& in, const std::string& path, std::string* rel) {
  const std::string& dest_dir_path = in.dest_dir_path;
  if (dest_dir_path.empty() || path.compare(0, dest_dir_path.size(), dest_dir_path) != 0)
    return false;
  *rel = path.substr(dest_dir_path.size());
  return true;
}

dest_reach reach_of(const install_state& in, const std::string& rel) {
  size_t through = 0;  // the length of the deepest link on the way
  for (const std::string& link : in.user_links)
    if (link.size() > through && rel.size() > link.size() && rel[link.size()] == '/' &&
        rel.compare(0, link.size(), link) == 0)
      through = link.size();
  if (through == 0) return {dest_root(in), rel};
  return {dest_root(in) + rel.substr(0, through + 1), rel.substr(through + 1)};
}

bool is_user_link(const install_state& in, const std::string& rel) {
  return in.user_links.count(rel) != 0;
}

bool link_to_a_folder(const install_state& in, const std::string& rel) {
  const dest_reach reach = reach_of(in, rel);
  std::string leaf;
  const int folder = beneath_open_parent(reach.root, reach.rel, walk_no_links, &leaf);
  if (folder < 0) return false;
  struct stat st;
  const bool link = fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode) && fstatat(folder, leaf.c_str(), &st, 0) == 0 &&
                    S_ISDIR(st.st_mode);
  close(folder);
  return link;
}

namespace {

// Links followed on one way before it counts as a loop, as the system counts.
const int kLinksOnAWayMost = 40;

std::vector<std::string> parts_of(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= text.size();) {
    size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    if (slash > at) parts.push_back(text.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

}  // namespace

bool link_needs_dest_name(const install_state& in, const std::string& rel, std::string* text) {
  std::string folder = app_path + in.dest_dir_path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t leaf_at = folder.rfind('/');
  if (leaf_at == std::string::npos) return false;
  const std::string leaf = folder.substr(leaf_at + 1);
  char resolved[PATH_MAX];
  if (!realpath(leaf_at == 0 ? "/" : folder.substr(0, leaf_at).c_str(), resolved)) return false;
  const std::string parent = resolved;
  const dest_reach reach = reach_of(in, rel);
  const std::string link = reach.root + reach.rel;
  if (UTL_read_link(link.c_str(), text) != 0 || text->empty()) return false;
  // The way the system takes, step by step from the folder that holds the
  // link: the rename changes only the step that looks the folder's name up
  // in the folder above it.
  std::string at;
  if ((*text)[0] != '/') {
    if (!realpath(link.substr(0, link.rfind('/') + 1).c_str(), resolved)) return false;
    at = resolved;
  } else {
    at = "/";
  }
  std::vector<std::string> way = parts_of(*text);
  std::reverse(way.begin(), way.end());  // the next step last
  for (int links = 0; !way.empty();) {
    const std::string step = way.back();
    way.pop_back();
    if (step == ".") continue;
    if (step == "..") {
      const size_t slash = at.rfind('/');
      at.erase(slash == 0 ? 1 : slash);
      continue;
    }
    if (at == parent && step == leaf) return true;
    const std::string next = (at == "/" ? at : at + "/") + step;
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) {
      at = next;
      continue;
    }
    std::string further;
    if (++links > kLinksOnAWayMost || UTL_read_link(next.c_str(), &further) != 0 || further.empty())
      return false;
    if (further[0] == '/') at = "/";
    std::vector<std::string> parts = parts_of(further);
    way.insert(way.end(), parts.rbegin(), parts.rend());
  }
  return false;
}

namespace {

bool real_path(const std::string& path, std::string* out) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return false;
  *out = resolved;
  return true;
}

// The real path of the nearest existing folder that holds path.
bool real_folder_of(const std::string& path, std::string* out) {
  std::string p = path;
  for (;;) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return false;
    p.erase(slash == 0 ? 1 : slash);
    if (real_path(p, out)) return true;
    if (p == "/") return false;
  }
}

}  // namespace

int depth_in_dest(const install_state& in, const std::string& path) {
  std::string dest, folder;
  if (!real_path(app_path + in.dest_dir_path, &dest) || !real_folder_of(app_path + path, &folder))
    return -1;
  if (folder == dest) return 0;
  if (dest != "/") dest += '/';
  if (folder.compare(0, dest.size(), dest) != 0) return -1;
  int depth = 1;
  for (size_t i = dest.size(); i < folder.size(); ++i) depth += folder[i] == '/';
  return depth;
}

bool inside_dest(const install_state& in, const std::string& path) {
  return depth_in_dest(in, path) >= 0;
}

// [SECTION] Standard folders

namespace {

std::string leaf_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void make_dir_error(install_state& in, const std::string& path, int code) {
  const std::string error = "Error: " + error_str(code);
  const std::string location = "Install Location: " + in.dest_dir_path;
  const std::string where = "Install Path:" + path;
  // A destination that cannot be written fails every folder alike: the
  // first is the alert, the rest go to the log. Source and line as the
  // message has always carried them.
  install_failure(in,
                  "I am unable to install or update Nimbrel. An error occurred while creating new "
                  "folders. Make sure you are installing to a directory that you have access to!",
                  error.c_str(), location.c_str(), where.c_str(), "Installer-f/utils", 177);
}

namespace {

// What the first link on the way to the folder rel (not one of the user's
// counted as a folder) does instead of leading to a folder in the
// destination; "" when no link stands on the way.
std::string link_on_the_way_does(const install_state& in, const std::string& rel) {
  for (size_t slash = rel.find('/');; slash = rel.find('/', slash + 1)) {
    const std::string part = rel.substr(0, slash);
    const dest_reach reach = reach_of(in, part);
    struct stat st;
    std::string text;
    if (!is_user_link(in, part) && beneath_lstat(reach.root, reach.rel, walk_no_links, &st) == 0 &&
        S_ISLNK(st.st_mode) && beneath_read_link(reach.root, reach.rel, &text) == 0) {
      const std::string link = "the link " + in.dest_dir_path + part;
      const std::string path = reach.root + reach.rel;
      if (stat(path.c_str(), &st) != 0) return link + " leads to nothing";
      if (!S_ISDIR(st.st_mode)) return link + " leads to a file";
      if (!text.empty() && text[0] == '/')
        return link + " names the folder it leads to by a full path, which is not followed";
      return link + " leads outside the destination";
    }
    if (slash == std::string::npos) return "";
  }
}

// Whether making the folder rel failed with r because a link on its way
// leads to no folder in the destination: then the log says what it does,
// and the unpacking finds it in the way.
bool refused_by_a_link(const install_state& in, const std::string& rel, int r) {
  if (r != EXDEV && r != ELOOP && r != ENOENT && r != ENOTDIR) return false;
  const std::string does = link_on_the_way_does(in, rel);
  if (does.empty()) {
    if (r != EXDEV && r != ELOOP) return false;
    xer << "Not making " << in.dest_dir_path << rel
        << ": a link takes it outside the destination.\n";
    return true;
  }
  xer << "Not making " << in.dest_dir_path << rel << ": " << does << ".\n";
  return true;
}

}  // namespace

void make_dirs(install_state& in) {
  const std::string& dest_dir_path = in.dest_dir_path;
  // The destination and every folder above it; the part before the first
  // "/" is never made on its own.
  const std::string p =
      dest_dir_path.substr(0, dest_dir_path.empty() ? 0 : dest_dir_path.size() - 1);
  for (size_t slash = p.find('/', 1);; slash = p.find('/', slash + 1)) {
    const std::string folder = slash == std::string::npos ? p : p.substr(0, slash);
    if (!folder.empty()) {
      int r = make_folder(folder);
      if (show_make_dir_err(r)) {
        make_dir_error(in, folder, r);
        break;
      }
    }
    if (slash == std::string::npos) break;
  }

  // The folders of the wanted files, a folder before its sub-folders.
  std::set<std::string> folders;
  for (size_t i = 0; i < in.sim_info.size(); ++i) {
    const file_version_struct& e = in.sim_info[i].back();
    if (e.sig_want == "GONE" ||
        !want_this_f(in, static_cast<int>(i), static_cast<int>(in.sim_info[i].size()) - 1, e.type))
      continue;
    std::string rel = e.path;
    trim_dest_folder(rel);
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
      folders.insert(rel.substr(0, slash));
  }
  struct stat dest_stat;
  const bool dest_there =
      stat(dest_root(in).c_str(), &dest_stat) == 0 && S_ISDIR(dest_stat.st_mode);
  // Made beneath the destination: a link on the way that does not lead to
  // a folder in it refuses the folder. Where a file or such a link stands in
  // a folder's way, the unpacking decides what may go.
  for (const std::string& folder : folders) {
    const std::string path = dest_dir_path + folder;
    if (is_user_link(in, folder)) continue;
    const dest_reach reach = reach_of(in, folder);
    int r = beneath_mkdir(reach.root, reach.rel, 0755);
    if (refused_by_a_link(in, folder, r)) continue;
    if (r == ENOTDIR && dest_there) continue;
    if (show_make_dir_err(r)) {
      make_dir_error(in, path, r);
      break;
    }
  }

  for (const char* folder : kFixedFolders) {
    if (is_user_link(in, folder)) continue;
    const dest_reach reach = reach_of(in, folder);
    int r = beneath_mkdir(reach.root, reach.rel, 0755);
    if (!refused_by_a_link(in, folder, r) && show_make_dir_err(r))
      make_dir_error(in, dest_dir_path + folder, r);
  }

  // Framework entries that should be links but are folders make way for the
  // links the archives bring; a failed rename is of no consequence.
  for (const char* framework : {"VYKO.framework/", "NBWidgets.framework/"}) {
    const std::string base = std::string("Resources/plugins/") + framework;
    for (const char* entry : {"Versions/Current", "Resources"}) {
      const std::string from = base + entry;
      const std::string to = from.substr(0, from.rfind('/') + 1) + "_" + leaf_name(entry);
      const dest_reach reach = reach_of(in, from), reach_to = reach_of(in, to);
      struct stat st;
      if (reach.root == reach_to.root &&
          beneath_lstat(reach.root, reach.rel, walk_links_inside, &st) == 0 && !S_ISLNK(st.st_mode))
        beneath_rename(reach.root, reach.rel, reach_to.rel, walk_links_inside);
    }
  }
}
