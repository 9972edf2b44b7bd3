// Deciding, before an install, what happens to every file of the manifest:
// fetch it, delete it, or leave it alone; asking the user about a file that
// matches no version the manifest knows (the user changed it).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

struct install_state;

// The answers of the keep/overwrite question (a hook may give any other
// value: the file is then acted on).
enum select_answer : int {
  answer_act = 1,       // overwrite (or delete) this file
  answer_keep = 2,      // keep this file
  answer_cancel = 3,    // cancel the whole installation
  answer_act_all = 4,   // overwrite (or delete) every such file of this folder
  answer_keep_all = 5,  // keep every such file of this folder
};

// Asks about one file: its local path, and 1 when it is to be deleted, 0 when
// it is to be installed. Returns a select_answer.
using select_alert_fn = select_answer (*)(const std::string& local_path, int deleting);
// The default when no question window is installed (g_engine_hooks,
// installer/update/hooks.h): the user's file is kept, nothing of theirs is
// lost unasked.
select_answer keep_unasked(const std::string& local_path, int deleting);

// Asks through the engine's select_alert hook, where the question window
// installs itself and tests install their answers.
select_answer select_alert(const std::string& local_path, int deleting);

// Asks about a copy of the user's at local (deleting: 1 when the file is to be
// deleted), unless a folder-wide answer of this install covers its folder;
// an answer for the whole folder stands for the rest of the install. A
// question asked is logged as "File: " + local + why. *act becomes 1 to act
// on the copy, 0 to keep it. False when the user cancelled.
bool answer_about_copy(install_state& in, const std::string& local, int deleting,
                       const std::string& why, int* act);

// The local paths of the files this install wants, of this platform, that
// go (gone) or that stay.
std::set<std::string> wanted_paths(const install_state& in, bool gone);

// Whether the places a and b beneath the destination, each reached without
// a link on the way, are one file: the same device and inode (two hard
// links), or two spellings, differing only in letter case, of one entry of
// a disk that ignores case (such a disk may give each spelling an inode
// number of its own). Nothing is changed.
bool one_file(const install_state& in, const std::string& a, const std::string& b);

// The name under which the folder of rel lists the entry rel reaches: the
// leaf itself when listed so, else a spelling of it that differs only in
// letter case; "" when there is none (or the folder cannot be read).
std::string listed_spelling(const install_state& in, const std::string& rel);

// The dropped lines of this platform whose copy is the file that a line of
// this release wants, at another place (one_file), each with that line,
// sorted: deleting the one would take the other. Candidates come from the
// examination (an identity in common, or places whose paths differ only in
// letter case), each confirmed on the disk.
std::vector<std::pair<int, int>> dropped_yet_wanted(const install_state& in);

// The places that the install would act on for the files this release drops:
// an installed copy of a GONE history of the chosen platform, within reach,
// at a place no current file of the manifest takes, nor the file of one. The
// user's own copies count too: the install asks about them. Read off the
// examination, before any decision; the figure the screen shows as work
// still to do.
int pending_deletions(const install_state& in);

// Sets want_download and want_delete on the last record of every history of
// the install's manifest. A dropped line whose copy is the file a line of
// the release wants is not deleted, and that copy counts as the release's
// (in.one_file). Returns 1 to go on with the install, 0 when the
// user cancelled it (the flags of that history and the later ones are then
// left as they were).
int choose_files(install_state& in);
