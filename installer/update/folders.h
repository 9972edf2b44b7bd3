// The destination folder and the standard folders of an installation.
#pragma once

#include <string>
#include <vector>

#include "installer/update/manifest_rules.h"

struct install_state;

// The installation's fixed working folders, relative to the destination;
// made by every install and never removed by its clean-up.
extern const char* const kFixedFolders[7];

// Makes the destination with every missing folder above it, every folder a
// wanted file lands in and the fixed folders, and moves aside the framework
// entries that ought to be links but are not. A folder that cannot be made
// fails the install (install_failure: the first failure of the run is its
// one alert, later ones are logged); the remaining folders are still tried.
void make_dirs(install_state& in);
// The failure of a folder that could not be made.
void make_dir_error(install_state& in, const std::string& path, int code);

// The most characters a destination's path may have, its "/" included: the
// manifest's path limit less room for a one-character file, so that some
// file of a release can fit beneath it (far below the system's own limit).
inline constexpr size_t kDestPathMost = kManifestPathLimit - 1;
// How much of a very long destination the log and an alert show before
// they say how long it is.
inline constexpr size_t kDestLogLength = 200;
inline constexpr size_t kDestAlertLength = 60;

// Why a destination cannot be used, "" when it can: empty, relative, too
// long for any file of a release, holding a control character, or the root
// folder, the user's home folder or a folder that holds it (by real path,
// links followed): files must never land beside the system's own folders or
// the user's, and the rename at the end must never take the user's home
// with it. A path whose deepest existing part is a file (links followed) is
// refused too, where it is given rather than when the install makes it.
std::string dest_dir_problem(const std::string& path);
// Makes a destination usable: adds the trailing "/" when it lacks one.
// False (path unchanged, the reason in *why) when dest_dir_problem finds one.
bool usable_dest_dir(std::string& path, std::string* why = nullptr);
// True when the folder holds an installation: folders named "Airfoils",
// "Instructions", "Output" and "Resources". Exactly so: a folder of the
// user's whose folders only hold those words ("Resources backup") is none,
// and the installer must neither install straight into it nor rename it.
// False when it cannot be listed.
bool folder_holds_installation(const std::string& folder);
// The same, of a folder's listing (names and kinds, as opensave_getitems
// gives them).
bool names_hold_installation(const std::vector<std::string>& names,
                             const std::vector<int>& kinds);
// A destination as the log names it: a very long one is cut, with its length,
// and a control character shows as "?", so a line end in a refused path
// cannot split its log line or the alert's.
std::string dest_for_log(const std::string& path, size_t most = kDestLogLength);

// The install's destination as the root of everything the engine touches
// (app_path in front), and the part of a destination path beneath it: false
// when the path does not start with its dest_dir_path.
std::string dest_root(const install_state& in);
bool dest_rel(const install_state& in, const std::string& path, std::string* rel);

// Where the engine reaches rel (beneath the destination): beneath the
// folder that the deepest of the user's links on its way leads to, the link
// followed as the folder it stands for, else beneath the destination. Every
// path is confined beneath its root as ever: beyond one of the user's links
// the way goes on through no link that leaves the folder it leads to, but
// for another of the user's links counted as a folder.
struct dest_reach {
  std::string root;  // app_path in front, ending in "/"
  std::string rel;
};
dest_reach reach_of(const install_state& in, const std::string& rel);
// Whether rel (no trailing "/") is one of the user's links counted as folders.
bool is_user_link(const install_state& in, const std::string& rel);
// Whether the folder rel (no trailing "/") is, on disk, a link that leads
// to a folder, reached through real folders and the user's links found so
// far: a candidate for one of them.
bool link_to_a_folder(const install_state& in, const std::string& rel);

// Whether the user's link rel leads where it does by the destination's own
// name (its text, or a link on its way, names the installation folder by a
// full path, or climbs out of it and back in): renaming the installation
// would leave it leading nowhere. text: the link's text.
bool link_needs_dest_name(const install_state& in, const std::string& rel, std::string* text);

// True when the folder that holds path (its nearest existing folder) lies
// inside the destination once every symbolic link on the way is followed.
// What is written, deleted or tidied away passes this first.
bool inside_dest(const install_state& in, const std::string& path);
// The folder depth of path's folder below the destination, links followed;
// -1 when it lies outside.
int depth_in_dest(const install_state& in, const std::string& path);
