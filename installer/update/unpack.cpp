// Unpacking one downloaded archive into place, judged before and after: the
// expected entries within the manifest's size, then the manifest's file
// itself (size, MD5, a link that stays inside) before it replaces the old one;
// and the queue that runs these on the worker pool.
//
// Contents
//   [SECTION] Scratch folders
//   [SECTION] Judging the archive and the file
//   [SECTION] Making way
//   [SECTION] Unpacking
//   [SECTION] Reporting
//   [SECTION] The queue
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/alert.h"
#include "core/globals.h"
#include "core/threads/ordered_jobs.h"
#include "Files/beneath.h"
#include "Files/errors.h"
#include "Files/io_utils.h"
#include "Files/zip.h"
#include "Files/zip_entries.h"
#include "installer/update/folders.h"
#include "installer/update/install.h"
#include "installer/update/places.h"
#include "installer/update/transfer.h"
#include "installer/update/unpack.h"

// [SECTION] Scratch folders

namespace {

// A job unpacks into a scratch folder beside the target: the run's one for
// that folder, made by the first job that places a file there and shared by
// the jobs after it, each under a name of its own; or, for a file with a
// fork (whose entry is tied to the file's own name), a folder of the job's
// own. Each is named for the run (and the job's slot): the stem tells a
// person what a leftover is. What tells the installer is the note inside
// (naming the file unpacked there, or saying the folder is the run's), or
// the record of the run that made it (below); a folder is never taken for
// ours by its name alone.
const char kScratchStem[] = ".nimbrel-unpacking";
const char kScratchNote[] = ".nimbrel-unpacking";
const char kScratchNoteHead[] = "Unpacked here by the Nimbrel installer:\n";
const char kFolderNoteText[] =
    "Unpacked here by the Nimbrel installer, each file under the name of the job that placed "
    "it.\n";
// A job's name in the run's scratch folder of a folder: the prefix, then the
// job's slot.
const char kJobFilePrefix[] = "job-";
// A name taken already (by anything) is passed over for the next one.
const int kScratchTries = 16;
// A longer note is not ours: it holds one name.
const size_t kScratchNoteMost = 4096;
// The token's bytes of randomness, written as hex.
const int kScratchTokenBytes = 6;
const size_t kScratchTokenChars = 2 * kScratchTokenBytes;
// The record of a run ("<stem>-<token>" in the destination's own folder)
// holds this line and nothing else.
const char kScratchRecordHead[] =
    "A run of the Nimbrel installer unpacks here while it holds this file locked.\n";
// A record swept away between its making and its lock is made again.
const int kScratchRecordTries = 4;

std::string scratch_token() {
  std::random_device entropy;
  std::string token;
  for (int k = 0; k < kScratchTokenBytes; ++k) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(entropy() & 0xff));
    token += hex;
  }
  return token;
}

std::string scratch_name(const std::string& token, int slot) {
  return std::string(kScratchStem) + "-" + token + "-" + std::to_string(slot) + "/";
}

std::string record_name(const std::string& token) {
  return std::string(kScratchStem) + "-" + token;
}

bool is_token(const std::string& text) {
  return text.size() == kScratchTokenChars &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The token of a scratch folder named as a job names one:
// "<stem>-<token>-<slot>", and "-<try>" after it when that was taken; ""
// for any other name.
std::string token_of_scratch(const std::string& name) {
  const size_t stem = sizeof kScratchStem - 1;
  if (name.compare(0, stem, kScratchStem) != 0 || name.size() <= stem || name[stem] != '-')
    return "";
  const std::string token = name.substr(stem + 1, kScratchTokenChars);
  if (!is_token(token)) return "";
  int numbers = 0;
  for (size_t k = stem + 1 + kScratchTokenChars; k < name.size(); ++numbers) {
    const size_t end = name.find_first_not_of("0123456789", k + 1);
    if (name[k] != '-' || end == k + 1) return "";
    k = end == std::string::npos ? name.size() : end;
  }
  return numbers == 1 || numbers == 2 ? token : "";
}

bool is_leaf_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The names in the open folder folder_fd; false when it cannot be read.
bool folder_names(int folder_fd, std::vector<std::string>* names) {
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return false;
  }
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names->push_back(e->d_name);
  closedir(d);
  return true;
}

// What the note in the folder says; "" when there is none that could be
// ours.
std::string note_text(int folder_fd) {
  const int fd = openat(folder_fd, kScratchNote, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat st;
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) <= kScratchNoteMost) {
    char buffer[kScratchNoteMost + 1];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// The file a job's note names; "" for any other text.
std::string note_names(const std::string& text) {
  const size_t head = sizeof kScratchNoteHead - 1;
  if (text.compare(0, head, kScratchNoteHead) != 0) return "";
  const std::string leaf = text.substr(head);
  return is_leaf_name(leaf) ? leaf : "";
}

bool is_job_file(const std::string& name) {
  const size_t prefix = sizeof kJobFilePrefix - 1;
  return name.size() > prefix && name.compare(0, prefix, kJobFilePrefix) == 0 &&
         name.find_first_not_of("0123456789", prefix) == std::string::npos;
}

// Removes the folder `name` in parent_fd, and what it holds, when it is a
// real folder that `ours` takes (asked with no entry, given the folder) and
// every entry in it passes `ours` too (given its status, never followed).
// Anything else there, and it stays whole. True when removed.
template <typename Judge>
bool remove_scratch_if(int parent_fd, const std::string& name, Judge ours) {
  const int fd = openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::string> names;
  bool all_ours = ours(fd, nullptr, nullptr) && folder_names(fd, &names);
  for (const std::string& entry : names) {
    struct stat st;
    all_ours = all_ours && fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               ours(fd, &entry, &st);
  }
  if (all_ours)
    for (const std::string& entry : names) unlinkat(fd, entry.c_str(), 0);
  close(fd);
  return all_ours && unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

// A scratch folder left by an earlier run without a record of its own:
// ours by the note inside, holding nothing but the note, the file it names
// and that file's fork; or, the run's folder by its note, nothing but the
// note and files under jobs' names.
bool remove_leftover(int parent_fd, const std::string& name) {
  std::string leaf;
  bool runs = false;
  return remove_scratch_if(
      parent_fd, name, [&](int fd, const std::string* entry, const struct stat* st) {
        if (!entry) {
          const std::string text = note_text(fd);
          runs = text == kFolderNoteText;
          leaf = note_names(text);
          return runs || !leaf.empty();
        }
        if (S_ISDIR(st->st_mode)) return false;
        if (*entry == kScratchNote) return true;
        return runs ? is_job_file(*entry) : *entry == leaf || *entry == "._" + leaf;
      });
}

// A scratch folder of a run that ended without clearing it: whatever a job
// had put there when it was stopped (the note whole, cut short or not yet
// written, the file whole or half unpacked, its fork, a link), which is only
// files and links under our names: the note's, jobs', or those of the
// manifest's files in the folder folder_rel (places the manifest names) and
// their forks. Anything else (a folder, a file no job would name so) is no
// job's: then it stays whole.
bool remove_left_by_ended_run(const install_state& in, const std::string& folder_rel,
                              int parent_fd, const std::string& name) {
  return remove_scratch_if(
      parent_fd, name, [&](int, const std::string* entry, const struct stat* st) {
        if (!entry) return true;
        if (!S_ISREG(st->st_mode) && !S_ISLNK(st->st_mode)) return false;
        const std::string& n = *entry;
        const std::string leaf = n.compare(0, 2, "._") == 0 ? n.substr(2) : n;
        return leaf == kScratchNote || is_job_file(n) || place_at(in, folder_rel + leaf);
      });
}

bool same_file(int folder, const std::string& name, int fd) {
  struct stat named, held;
  return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// What the sweep found of the runs whose tokens it met.
enum run_kind { run_unrecorded, run_at_work, run_ended };
struct run_records {
  int top = -1;                      // the destination's own folder (O_PATH)
  std::map<std::string, int> ended;  // token: its record, locked by the sweep
  std::map<std::string, run_kind> known;

  run_records() = default;
  run_records(const run_records&) = delete;
  run_records& operator=(const run_records&) = delete;
  ~run_records() {
    for (const auto& record : ended) close(record.second);
    if (top >= 0) close(top);
  }
};

// Whether the token's run is at work (its record locked), ended (killed or
// crashed: its record's lock free) or has no record of ours. A record holds
// the head line or, when its run was stopped while it wrote it, the start of
// it. A run locks its record before it writes it, and makes it again when a
// sweep took it for an ended run's meanwhile.
run_kind run_of(run_records& runs, const std::string& token) {
  const auto known = runs.known.find(token);
  if (known != runs.known.end()) return known->second;
  run_kind kind = run_unrecorded;
  const int fd = runs.top < 0 ? -1
                              : openat(runs.top, record_name(token).c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char text[sizeof kScratchRecordHead];
    ssize_t n = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
      // Where the file system keeps no locks, as if there were no record.
      kind = errno == EWOULDBLOCK ? run_at_work : run_unrecorded;
    else if ((n = read(fd, text, sizeof text)) >= 0 && static_cast<size_t>(n) < sizeof text &&
             memcmp(text, kScratchRecordHead, static_cast<size_t>(n)) == 0)
      kind = run_ended;
  }
  if (kind == run_ended)
    runs.ended[token] = fd;
  else if (fd >= 0)
    close(fd);
  return runs.known[token] = kind;
}

// The leftovers in the folder folder_rel beneath the destination.
void sweep_folder(const install_state& in, const std::string& folder_rel, run_records& runs) {
  std::string ignored;
  const dest_reach reach = reach_of(in, folder_rel + kScratchStem);
  const int folder = beneath_open_parent(reach.root, reach.rel, walk_links_inside, &ignored);
  if (folder < 0) return;
  std::vector<std::string> names;
  folder_names(folder, &names);
  for (const std::string& name : names) {
    if (name.compare(0, sizeof kScratchStem - 1, kScratchStem) != 0) continue;
    const std::string token = token_of_scratch(name);
    const run_kind run = token.empty() ? run_unrecorded : run_of(runs, token);
    if (run == run_at_work) continue;
    if (run == run_ended ? remove_left_by_ended_run(in, folder_rel, folder, name)
                         : remove_leftover(folder, name))
      xer << "Removed " << in.dest_dir_path << folder_rel << name
          << "/: an earlier run was unpacking there.\n";
  }
  close(folder);
}

// Every record in the destination's own folder judged, those of runs that
// left no scratch folder too; the records of ended runs stay locked in runs
// until it goes.
void judge_records(const install_state& in, run_records& runs) {
  std::string ignored;
  runs.top = beneath_open_parent(dest_root(in), kScratchStem, walk_links_inside, &ignored);
  std::vector<std::string> names;
  if (runs.top >= 0) folder_names(runs.top, &names);
  const std::string prefix = std::string(kScratchStem) + "-";
  for (const std::string& name : names)
    if (name.compare(0, prefix.size(), prefix) == 0 && is_token(name.substr(prefix.size())))
      run_of(runs, name.substr(prefix.size()));
}

}  // namespace

int unpack_ended_runs(const install_state& in) {
  run_records runs;
  judge_records(in, runs);
  return static_cast<int>(runs.ended.size());
}

void unpack_sweep_leftovers(const install_state& in) {
  std::set<std::string> folders = {""};
  for (const file_history_struct& h : in.sim_info) {
    std::string rel;
    if (!h.empty() && dest_rel(in, local_path_of(in, h.back()), &rel))
      folders.insert(rel.substr(0, rel.rfind('/') + 1));
  }
  run_records runs;
  judge_records(in, runs);
  for (const std::string& folder : folders) sweep_folder(in, folder, runs);
  // Held locked until now, so that no other sweep takes the same run's.
  for (const auto& record : runs.ended) {
    const std::string name = record_name(record.first);
    if (same_file(runs.top, name, record.second) && unlinkat(runs.top, name.c_str(), 0) == 0)
      xer << "Removed " << in.dest_dir_path << name
          << ": the record of an earlier run that was unpacking.\n";
  }
}

// The record of a run's scratch folders, in the destination's own folder:
// made before the first of them and locked while the run lives, so that a
// later run tells the leftovers of one that was killed (its record's lock
// free), in whatever state a job was stopped, from those of one still at
// work. It goes with the queue, once no job is out.
struct unpack_scratch_record {
  explicit unpack_scratch_record(const std::string& t) : token(t) {}
  unpack_scratch_record(const unpack_scratch_record&) = delete;
  unpack_scratch_record& operator=(const unpack_scratch_record&) = delete;
  ~unpack_scratch_record() {
    drop();
    if (folder >= 0) close(folder);
  }

  // 0 once the record stands, made the first time it is asked for beneath
  // root; else the errno that stopped it, the same each time.
  int make(const std::string& root) {
    std::lock_guard<std::mutex> hold(lock);
    if (tried) return code;
    tried = true;
    for (int k = 0; k < kScratchRecordTries && code == 0; ++k) {
      if (folder < 0) {
        std::string ignored;
        folder = beneath_open_parent(root, record_name(token), walk_no_links, &ignored);
        if (folder < 0) return code = -std::exchange(folder, -1);
      }
      fd = openat(folder, record_name(token).c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      struct stat st;
      if (fd < 0 || !lock_record() || fstat(fd, &st) != 0) {
        code = errno;
      } else if (st.st_nlink == 0) {
        drop();  // a sweep took it, empty, for an ended run's
      } else {
        const ssize_t n = write(fd, kScratchRecordHead, sizeof kScratchRecordHead - 1);
        if (n == static_cast<ssize_t>(sizeof kScratchRecordHead - 1)) return 0;
        code = n < 0 ? errno : ENOSPC;
      }
    }
    if (code == 0) code = EAGAIN;
    drop();
    return code;
  }

  const std::string token;
  std::mutex lock;
  bool tried = false;  // under lock, and what follows
  int code = 0;
  int folder = -1;  // the destination's own folder (O_PATH)
  int fd = -1;      // the record, locked while it stands

 private:
  // A sweep holds it for a moment at most. Where the file system keeps no
  // locks the record stands unlocked, and a sweep takes it for no record:
  // the note alone tells the run's leftovers there.
  bool lock_record() {
    int r;
    while ((r = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return r == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
  }
  // The record goes while it is still locked.
  void drop() {
    if (fd < 0) return;
    if (same_file(folder, record_name(token), fd)) unlinkat(folder, record_name(token).c_str(), 0);
    close(fd);
    fd = -1;
  }
};

namespace {

// Jobs at places that hash alike take turns; any number works, more only
// lets more of them run at once.
const size_t kPlaceLocks = 64;

// The run's scratch folder of one folder.
struct folder_scratch {
  dest_reach folder;  // how the folder is reached
  std::string name;   // in the folder, ending in "/"
  int users = 0;      // the jobs out that unpack in it
};

}  // namespace

// What the jobs out share. A job that only puts a file in place of a file
// (or of nothing) in a real folder holds the tree's turn shared, and the
// lock of its place; anything that changes the tree's shape, or reads it
// whole, holds the turn alone.
struct unpack_shared {
  std::shared_mutex tree;
  std::array<std::mutex, kPlaceLocks> places;
  std::mutex ids;  // the run's set of placed files
  std::mutex scratch_lock;
  // What follows, under scratch_lock.
  std::map<std::string, folder_scratch> scratch;  // by folder beneath the destination

  // The scratch folders of the folders beneath folder_rel (all of them for
  // ""), that no job out uses, go: each holds the note alone.
  void tidy(const std::string& folder_rel) {
    std::lock_guard<std::mutex> hold(scratch_lock);
    for (auto f = scratch.lower_bound(folder_rel);
         f != scratch.end() && f->first.compare(0, folder_rel.size(), folder_rel) == 0;) {
      if (f->second.users > 0) {
        ++f;
        continue;
      }
      const std::string& root = f->second.folder.root;
      const std::string path = f->second.folder.rel + f->second.name;
      beneath_unlink(root, path + kScratchNote, walk_links_inside);
      beneath_unlink(root, path, walk_links_inside);
      f = scratch.erase(f);
    }
  }
};

// [SECTION] Judging the archive and the file

namespace {

// A fork entry holds the file's resource fork, which no manifest size
// covers; this is more than any of ours.
const uint64_t kForkLimit = 64ull << 20;

// The entries must be exactly the file (regular or link) and optionally its
// fork twin with the "__MACOSX/" folder entry, within the size the manifest
// gives (kilobytes truncated, so anything below the next thousand bytes).
std::string entries_problem(const std::vector<zip_entry_info>& entries, const std::string& leaf,
                            const file_version_struct& want) {
  const uint64_t limit = static_cast<uint64_t>(want.ext_size) * 1000 + 1000;
  int files = 0;
  for (const zip_entry_info& e : entries) {
    if (e.name == leaf && !e.is_folder) {
      ++files;
      if (e.uncompressed_size > (e.is_link ? uint64_t(PATH_MAX - 1) : limit))
        return "an entry larger than the manifest's size";
    } else if (e.name == "__MACOSX/") {
    } else if (e.name == "__MACOSX/._" + leaf) {
      if (e.uncompressed_size > kForkLimit) return "a resource fork too large";
    } else {
      return "an entry that is not the file: " + (e.name.empty() ? "(unusable name)" : e.name);
    }
  }
  return files == 1 ? "" : "no entry for the file";
}

// What the unpacked file must be before it may take the target's place.
std::string unpacked_problem(const install_state& in, const std::string& file,
                             const std::string& folder_rel, const file_version_struct& want) {
  struct stat st;
  if (lstat(file.c_str(), &st) != 0) return "the archive left no file";
  const bool link = S_ISLNK(st.st_mode);
  if (!link && !S_ISREG(st.st_mode)) return "the archive left something that is not a file";
  if (link) {
    std::string text;
    if (UTL_read_link(file.c_str(), &text) != 0 || text.empty()) return "an unreadable link";
    // Judged where it will stand, against the destination as it is on disk:
    // links already there (this release's own included) are followed.
    const dest_reach folder = reach_of(in, folder_rel);
    if (!beneath_link_stays_inside(folder.root, folder.rel, text))
      return "a link that leads out of the destination";
  } else if (static_cast<uint64_t>(st.st_size) >
             static_cast<uint64_t>(want.ext_size) * 1000 + 1000) {
    return "a file larger than the manifest's size";
  }
  std::string sig;
  if (!installed_md5(file, &sig)) return "an unreadable file";
  if (sig != want.sig_want) return "MD5 " + sig + " where the manifest has " + want.sig_want;
  // Modes from a mirror never give others the right to write, nor set-id
  // bits; the owner can always read and replace the file.
  if (!link) chmod(file.c_str(), (st.st_mode & 0755) | 0600);
  return "";
}

// Codes of the file system (a full disk, no permission) are ours to report;
// everything else came from the archive.
bool local_failure(int code) { return is_posix_error(code); }

}  // namespace

bool disk_cannot_hold(int code) {
  switch (code) {
    case EPERM:
    case EOPNOTSUPP:  // ENOTSUP too
    case ENOSYS:
    case EROFS:
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return true;
    default:
      return false;
  }
}

bool fork_kept_beside(const std::string& root, const std::string& rel) {
  const int fd = beneath_open_read(root, sidecar_path(rel), walk_no_links);
  if (fd < 0) return false;
  const bool ours = is_kept_sidecar(fd);
  close(fd);
  return ours;
}

namespace {

// [SECTION] Making way

// The local paths, beneath the destination, that this manifest deletes (and
// those it replaces, when asked): only these may go to make way.
std::set<std::string> manifest_takes(const install_state& in, bool replaced_too) {
  std::set<std::string> takes;
  for (const file_history_struct& h : in.sim_info) {
    const file_version_struct& e = h.back();
    std::string rel;
    if ((e.want_delete || (replaced_too && e.want_download)) &&
        dest_rel(in, local_path_of(in, e), &rel))
      takes.insert(rel);
  }
  return takes;
}

bool taken(const std::set<std::string>& takes, const std::string& rel) {
  if (takes.count(rel)) return true;
  // A fork twin goes with its file. A scratch folder of a job still out is
  // not the manifest's: the folder it stands in stays.
  const size_t slash = rel.rfind('/') + 1;
  return rel.compare(slash, 2, "._") == 0 &&
         takes.count(rel.substr(0, slash) + rel.substr(slash + 2));
}

// Whether what stands at rel (its lstat st) is what the examination judged
// at that place: a copy changed since is the user's, whatever the manifest
// says of the place.
bool as_judged(const install_state& in, const std::string& rel, const struct stat& st) {
  const place_record* p = place_at(in, rel);
  return !p || place_holds(in, rel, identity_of(st), {&p->seen});
}

// Whether the examination saw, at the place of record p, a copy of the
// release that no line of this system wants there: another system's file or
// link, left by an installation for it. As judged, it gives way to what this
// system needs there, as the manifest's deletions do.
bool another_systems_copy(const place_record* p) { return p && p->line < 0 && p->seen_ours; }

// Removes the folder that stands where the file rel goes, when everything in
// it is the manifest's to delete or replace, as the examination judged it,
// and none of it was placed by this run; else names what stops it. 0, or an
// errno.
int clear_folder(const install_state& in, const std::string& rel,
                 const std::set<std::string>& takes, const std::set<file_identity>* placed_ids,
                 in_the_way* way) {
  const dest_reach reach = reach_of(in, rel);
  const std::string above = rel.substr(0, rel.size() - reach.rel.size());
  std::vector<std::string> entries;
  int r = beneath_list_tree(reach.root, reach.rel, walk_links_inside, &entries);
  if (r != 0) return r;
  for (const std::string& reached : entries) {
    if (reached.back() == '/') continue;
    const std::string entry = above + reached;
    struct stat st;
    const bool there = beneath_lstat(reach.root, reached, walk_links_inside, &st) == 0;
    const bool ours = taken(takes, entry) || (there && another_systems_copy(place_at(in, entry)));
    if (!ours || (there && ((placed_ids && placed_ids->count(identity_of(st))) ||
                            !as_judged(in, entry, st))))
      way->users.push_back(entry);
  }
  if (!way->users.empty()) {
    way->path = in.dest_dir_path + rel;
    return 0;
  }
  thread_log() << "Removing the folder " << in.dest_dir_path << rel
               << ": a file of the manifest takes its place.\n";
  return beneath_remove_tree(reach.root, reach.rel, walk_links_inside);
}

// Whether the link at rel (its lstat st, p its place's record) is one the
// way goes through: the manifest's own link for this system, holding what
// it wants there (the release places files through its links), or a link
// at a place the manifest never names (judged by where it leads). A link
// the manifest knows no more, or one the user changed, is not followed.
bool followed_link(const install_state& in, const std::string& rel, const struct stat& st,
                   const place_record* p) {
  if (!p) return true;
  const place_copy want = {kNothingThere, p->want};
  return p->line >= 0 && !p->clash && place_holds(in, rel, identity_of(st), {&want});
}

// A name in a folder, looked up nowhere: with it, the folder that holds it
// is reached as any file's is.
const char kAnyName[] = "any";

// Makes every folder on the way to rel: a missing one is made; a file or a
// link that this manifest deletes, or another system's, as it was judged,
// gives way to it; anything else of the user's stops the unpacking. 0, or
// an errno (EXDEV: the way leads out of the destination).
int make_way(const unpack_job& job, const std::string& rel, in_the_way* way) {
  const install_state& in = *job.in;
  std::set<std::string> takes;
  bool takes_known = false;
  for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
    const std::string folder = rel.substr(0, slash);
    if (is_user_link(in, folder)) continue;  // the folder it stands for
    const dest_reach reach = reach_of(in, folder);
    struct stat st;
    int r = beneath_lstat(reach.root, reach.rel, walk_links_inside, &st);
    if (r == 0 && S_ISDIR(st.st_mode)) continue;
    if (r == 0) {
      if (!takes_known) takes = manifest_takes(in, false);
      takes_known = true;
      const auto at = in.place_index.find(folder);
      const place_record* p = at == in.place_index.end() ? nullptr : &in.places[at->second];
      const bool gives_way = takes.count(folder) != 0 || another_systems_copy(p);
      // A link the manifest never names that leads to no folder in the
      // destination (to a file, to nothing, out of it) is the user's, in the
      // way as their file would be, however its text is written.
      if (!gives_way && S_ISLNK(st.st_mode) && !p) {
        std::string leaf;
        const int led_to =
            beneath_open_parent(reach.root, reach.rel + "/" + kAnyName, walk_links_inside, &leaf);
        if (led_to >= 0) {
          close(led_to);
          continue;  // followed: the next step judges where it leads
        }
        way->path = in.dest_dir_path + folder;
        way->users.push_back(folder);
        return 0;
      }
      if (!gives_way && S_ISLNK(st.st_mode) && followed_link(in, folder, st, p))
        continue;  // followed: the next step judges where it leads
      // What gives way goes only as the examination judged it.
      if (!gives_way || !as_judged(in, folder, st)) {
        way->path = in.dest_dir_path + folder;
        way->users.push_back(folder);
        return 0;
      }
      thread_log() << "Removing " << in.dest_dir_path << folder
                   << ": a folder of the manifest takes its place.\n";
      if ((r = beneath_unlink(reach.root, reach.rel, walk_links_inside)) != 0) return r;
      // The deletion of the dropped copy, whenever it comes, finds this
      // run's folder there and has nothing left to do.
      if (p && job.places) job.places[at->second].made_folder = true;
    } else if (r != ENOENT) {
      return r;
    }
    r = beneath_mkdir(reach.root, reach.rel, 0755);
    if (r != 0) return r;
  }
  return 0;
}

// The alert that stops an install rather than delete what is the user's.
void show_in_the_way(install_state& in, const in_the_way& way) {
  // The entry in the way is itself the user's, or it holds what is theirs.
  const bool itself = way.users.front() == way.path.substr(in.dest_dir_path.size());
  std::string what = itself ? way.path : in.dest_dir_path + way.users.front();
  if (way.users.size() > 1) what += " and " + std::to_string(way.users.size() - 1) + " more";
  const std::string l2 = "In the way: " + way.path;
  const std::string l3 = "Move this out of the installation folder: " + what;
  xer << "Not installing over " << way.path
      << (itself && way.users.size() == 1 ? ": it is not the manifest's to replace.\n"
                                          : ": it holds files that are not the manifest's.\n");
  install_failure(in,
                  "The installer cannot put a new file in place: something of yours is in the way.",
                  l2.c_str(), l3.c_str(), "Then start the installer again.", __FILE__, __LINE__);
}

}  // namespace

// [SECTION] Unpacking

namespace {

// Where one file goes: its folder and leaf as the manifest spells them, and
// the same beneath the destination when it lies there.
struct unpack_target {
  std::string folder;      // the destination's folder, ending in '/'
  std::string leaf;        // the file's name in it
  std::string rel;         // the destination, beneath the destination folder
  bool under_dest;         // false: the destination lies outside it
  std::string folder_rel;  // the folder, beneath the destination folder
  std::string scratch;     // the scratch folder beside the file, from the root
  // How the file is reached (reach_of): the root, and the file and its
  // folder beneath it; the scratch folder lies beside the file, on its disk.
  std::string root, reached, reached_folder;
};

unpack_target target_of(const unpack_job& job) {
  const std::string& destination = job.destination;
  unpack_target t;
  // A trailing slash belongs to the leaf, not to the folder.
  size_t search_end = destination.size() > 1 ? destination.size() - 2 : 0;
  size_t slash = destination.rfind('/', search_end);
  t.folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  t.leaf = destination.substr(t.folder.size());
  t.under_dest = dest_rel(*job.in, destination, &t.rel);
  t.folder_rel = t.under_dest ? t.rel.substr(0, t.rel.size() - t.leaf.size()) : "";
  t.scratch = app_path + t.folder + job.scratch;
  if (t.under_dest) {
    const dest_reach reach = reach_of(*job.in, t.rel);
    t.root = reach.root;
    t.reached = reach.rel;
    t.reached_folder = reach.rel.substr(0, reach.rel.size() - t.leaf.size());
  }
  return t;
}

void check_entries(unpack_job& job, const unpack_target& t) {
  std::vector<zip_entry_info> entries;
  if ((job.code = zip_list_entries(job.archive, entries)) != 0)
    job.problem = "an archive that cannot be read";
  else
    job.problem = entries_problem(entries, t.leaf, job.want);
  for (const zip_entry_info& e : entries)
    if (e.name.compare(0, 8, "__MACOSX") == 0)
      job.with_fork = true;
    else if (e.is_link)
      job.link = true;
}

// The folders on the way are made (or made free) beneath the destination; a
// way that leads out of it is refused. 0, or an errno.
int reach_folder(const unpack_job& job, const unpack_target& t, in_the_way* way) {
  if (!t.under_dest) return EXDEV;
  int code = make_way(job, t.rel, way);
  if (code != 0 || !way->users.empty()) return code;
  std::string ignored;
  const int parent = beneath_open_parent(t.root, t.reached, walk_links_inside, &ignored);
  if (parent < 0) return -parent;
  close(parent);
  return 0;
}

// The link on the way to rel's folder through which the way leaves the
// destination (or loops): the last link met before the step that fails, or
// the folder itself; "" when the way holds none.
std::string link_on_the_way_out(const install_state& in, const std::string& rel) {
  std::string link;
  for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
    const std::string folder = rel.substr(0, slash);
    if (is_user_link(in, folder)) continue;
    const dest_reach reach = reach_of(in, folder);
    struct stat st;
    const int r = beneath_lstat(reach.root, reach.rel, walk_links_inside, &st);
    if (r == EXDEV || r == ELOOP) break;
    if (r != 0) return "";
    if (S_ISLNK(st.st_mode)) link = folder;
  }
  return link;
}

void make_room(unpack_job& job, const unpack_target& t) {
  job.code = reach_folder(job, t, &job.way);
  if ((job.code == EXDEV || job.code == ELOOP) && t.under_dest) {
    // A link the manifest does not want, standing where it wants a folder,
    // is the user's: in the way like any file of theirs, not a fault of
    // access.
    const std::string link = link_on_the_way_out(*job.in, t.rel);
    const place_record* p = link.empty() ? nullptr : place_at(*job.in, link);
    if (!link.empty() && !(p && p->line >= 0)) {
      job.way.path = job.in->dest_dir_path + link;
      job.way.users.push_back(link);
    }
  }
  if (!job.way.users.empty()) {
    job.problem = "something of the user's is in the way";
  } else if (job.code == EXDEV || job.code == ELOOP) {
    job.code = EACCES;
    job.problem = "a target outside the destination";
  } else if (job.code != 0) {
    job.problem = "its folder could not be made";
  }
}

// The job's turn at changing the tree's shape, and its turn beside the
// other jobs that only put a file in place of a file.
unpack_turn tree_turn(const unpack_job& job) {
  return job.shared ? unpack_turn(job.shared->tree) : unpack_turn();
}
std::shared_lock<std::shared_mutex> side_turn(const unpack_job& job) {
  return job.shared ? std::shared_lock<std::shared_mutex>(job.shared->tree)
                    : std::shared_lock<std::shared_mutex>();
}

// Whether the folder stands, a real folder reached without a link (one of
// the user's counted as a folder aside): nothing on the way needs to be made
// or made free. In a turn, shared or not.
bool way_is_plain(const unpack_target& t) {
  if (!t.under_dest) return false;
  if (t.reached_folder.empty()) return true;
  struct stat st;
  return beneath_lstat(t.root, t.reached_folder.substr(0, t.reached_folder.size() - 1),
                       walk_no_links, &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// The run's set of the files it placed, under its own lock.
bool placed_by_run(const unpack_job& job, file_identity id) {
  if (!job.placed_ids) return false;
  std::unique_lock<std::mutex> hold;
  if (job.shared) hold = std::unique_lock<std::mutex>(job.shared->ids);
  return job.placed_ids->count(id) != 0;
}
void note_placed(const unpack_job& job, file_identity id) {
  if (!job.placed_ids) return;
  std::unique_lock<std::mutex> hold;
  if (job.shared) hold = std::unique_lock<std::mutex>(job.shared->ids);
  job.placed_ids->insert(id);
}

// Removes what the job put in its scratch folder, then the folder (its own)
// or its place among the folder's users: nothing else, whatever its name.
void clear_scratch(unpack_job& job, const unpack_target& t) {
  const std::string& root = t.root;
  const std::string scratch = t.reached_folder + job.scratch;
  if (job.in_folder_scratch) {
    if (job.placed == kNothingThere) beneath_unlink(root, scratch + job.unpacked, walk_links_inside);
    std::lock_guard<std::mutex> hold(job.shared->scratch_lock);
    const auto f = job.shared->scratch.find(t.folder_rel);
    if (f != job.shared->scratch.end()) --f->second.users;
    job.in_folder_scratch = false;
    return;
  }
  for (const std::string& name : {t.leaf, "._" + t.leaf, std::string(kScratchNote)})
    beneath_unlink(root, scratch + name, walk_links_inside);
  beneath_unlink(root, scratch, walk_links_inside);
}

// The note that tells a leftover of ours from a folder of the user's. A
// job's own folder's note names its file; a file of the note's own name
// goes without one: such a leftover stays.
int write_note(const std::string& root, const std::string& scratch_rel, const std::string& text) {
  std::string name;
  const int folder =
      beneath_open_parent(root, scratch_rel + kScratchNote, walk_links_inside, &name);
  if (folder < 0) return -folder;
  const int fd =
      openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int r = fd < 0 ? errno : 0;
  close(folder);
  if (r == 0) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) r = n < 0 ? errno : ENOSPC;
  }
  if (fd >= 0 && close(fd) != 0 && r == 0) r = errno;
  return r;
}

// A scratch folder beside the target, its note written: a name taken
// already, by anything, is passed over for the next. 0 once made, with
// *name its name; else an errno.
int make_scratch_folder(const dest_reach& folder, const std::string& first, const std::string& note,
                        std::string* name) {
  int code = 0;
  for (int k = 0; k < kScratchTries; ++k) {
    const std::string tried = k ? first + "-" + std::to_string(k) : first;
    code = beneath_mkdir(folder.root, folder.rel + tried, 0700);
    if (code == EEXIST) continue;
    if (code != 0) return code;
    *name = tried + "/";
    if (note.empty() || (code = write_note(folder.root, folder.rel + *name, note)) == 0) return 0;
    beneath_unlink(folder.root, folder.rel + *name + kScratchNote, walk_links_inside);
    beneath_unlink(folder.root, folder.rel + *name, walk_links_inside);
    return code;
  }
  return code;
}

// The run's scratch folder of the target's folder, made by the first job
// that needs it: the job unpacks there under its slot's name. The shared
// turn keeps the folder from being cleared meanwhile; once the job counts
// as a user, nothing clears the scratch folder before the job is done.
int use_folder_scratch(unpack_job& job, unpack_target* t) {
  unpack_shared& s = *job.shared;
  std::shared_lock<std::shared_mutex> side = side_turn(job);
  std::lock_guard<std::mutex> hold(s.scratch_lock);
  folder_scratch& f = s.scratch[t->folder_rel];
  if (f.name.empty()) {
    f.folder = {t->root, t->reached_folder};
    const std::string first = scratch_name(job.record ? job.record->token : "", 0);
    const int code =
        make_scratch_folder(f.folder, first.substr(0, first.size() - 1), kFolderNoteText, &f.name);
    if (code != 0) {
      s.scratch.erase(t->folder_rel);
      return code;
    }
  }
  ++f.users;
  job.in_folder_scratch = true;
  job.scratch = f.name;
  job.unpacked = kJobFilePrefix + std::to_string(job.scratch_slot);
  t->scratch = app_path + t->folder + job.scratch;
  return 0;
}

// The job's scratch folder: its folder's, shared by the run's jobs, or one
// of its own for a file with a fork (made in the job's turn, so that a
// folder being cleared never loses it half-way). The run's record stands
// before any folder of its token does: wherever the run is stopped from
// here on, the next one tells what it left.
bool make_scratch(unpack_job& job, unpack_target* t) {
  if (job.record && (job.code = job.record->make(dest_root(*job.in))) != 0) {
    job.problem = "no record of the run's scratch folders: " + error_str(job.code);
    return false;
  }
  if (job.shared && !job.with_fork) {
    if ((job.code = use_folder_scratch(job, t)) == 0) return true;
  } else {
    unpack_turn turn = tree_turn(job);
    const std::string first = job.scratch.substr(0, job.scratch.size() - 1);
    const std::string note = t->leaf == kScratchNote ? "" : kScratchNoteHead + t->leaf;
    job.unpacked = t->leaf;
    if ((job.code = make_scratch_folder({t->root, t->reached_folder}, first, note, &job.scratch)) ==
        0) {
      t->scratch = app_path + t->folder + job.scratch;
      return true;
    }
  }
  job.problem = "no scratch folder";
  return false;
}

// Whether the disk refuses the file's name itself, where a write of it
// failed with code: a disk that cannot spell a name (exFAT's '?', '*', ':'
// and the like) says so as a missing entry or a bad argument. Told by
// making an entry of that name in the job's scratch folder, which stands
// on the same disk as the file's folder, and removing it again.
bool name_refused_by_disk(const unpack_job& job, const unpack_target& t, int code) {
  // A name a job unpacks under in the folder's scratch folder is spelt
  // there already, and is that job's.
  if ((code != ENOENT && code != EINVAL && code != EILSEQ) ||
      (job.in_folder_scratch && is_job_file(t.leaf)))
    return false;
  std::string name;
  const int folder = beneath_open_parent(t.root, t.reached_folder + job.scratch + t.leaf,
                                         walk_links_inside, &name);
  if (folder < 0) return false;
  const int fd =
      openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int made = fd < 0 ? errno : 0;
  if (fd >= 0) {
    close(fd);
    unlinkat(folder, name.c_str(), 0);
  }
  close(folder);
  return made == ENOENT || made == EINVAL || made == EILSEQ;
}

void refuse_name(unpack_job& job) {
  job.name_refused = true;
  job.problem = "the disk of its folder cannot hold its name (" + error_str(job.code) + ")";
}

// True when the archive lies unpacked in the scratch folder, under the
// job's name there.
bool unpack_to_scratch(unpack_job& job, const unpack_target& t) {
  std::string name = job.unpacked;
  if ((job.code = job.in_folder_scratch
                      ? zip_to_file(job.archive, t.folder + job.scratch, &name, 1)
                      : zip_to_file(job.archive, t.folder + job.scratch)) != 0) {
    // A file with a fork unpacks under its own name.
    if (!job.in_folder_scratch && name_refused_by_disk(job, t, job.code))
      refuse_name(job);
    else
      job.problem = "the archive did not unpack";
  }
  return job.problem.empty();
}

// Whether the unpacked file is what the manifest wants.
void judge_unpacked(unpack_job& job, const unpack_target& t) {
  job.problem = unpacked_problem(*job.in, t.scratch + job.unpacked, t.folder_rel, job.want);
}

// A folder where the file goes (a release that turns a folder into a file or
// a link) goes first, when all of it is the manifest's; the run's scratch
// folders in it that no job uses go before it is judged. True when the
// place is free for the file.
bool clear_old_folder(unpack_job& job, const unpack_target& t) {
  const install_state& in = *job.in;
  struct stat st;
  if (beneath_lstat(t.root, t.reached, walk_links_inside, &st) != 0 || !S_ISDIR(st.st_mode))
    return true;
  if (job.shared) job.shared->tidy(t.rel + "/");
  job.code = clear_folder(in, t.rel, manifest_takes(in, true), job.placed_ids, &job.way);
  if (!job.way.users.empty())
    job.problem = "something of the user's is in the way";
  else if (job.code != 0)
    job.problem = "it could not take the old folder's place";
  return job.problem.empty();
}

// Whether the place holds what the decisions judged there: nothing, a
// folder (which gives way only when all of it is the manifest's), the copy
// the examination judged, one this run put there, one the user agreed to
// replace, the very bytes the file brings, or a file this run placed
// elsewhere that a link of the run leads to. Anything else came since (a
// copy the user changed, or the user's file that a link this run placed now
// leads to): not replaced unasked. What stands there is given as the caller
// took it: st, or null for nothing.
bool standing_is_as_judged(unpack_job& job, const unpack_target& t, const struct stat* st) {
  if (!st || S_ISDIR(st->st_mode)) return true;  // nothing there, or what the move will report
  const file_identity id = identity_of(*st);
  if (placed_by_run(job, id)) return true;
  const place_copy brought = {kNothingThere, job.want.sig_want};
  const place_copy* seen = job.place ? &job.place->seen : nullptr;
  const place_copy* put = job.place ? &job.place->put : nullptr;
  if (place_holds(*job.in, t.rel, id, {seen, put, &job.accept, &brought}, &job.found)) return true;
  job.changed = true;
  job.problem = "its place holds something other than the copy the install judged";
  return false;
}

// The same, for what stands there now.
bool place_is_as_judged(unpack_job& job, const unpack_target& t) {
  struct stat st;
  const bool there = beneath_lstat(t.root, t.reached, walk_links_inside, &st) == 0;
  return standing_is_as_judged(job, t, there ? &st : nullptr);
}

// Into place: the file, and its fork where the volume keeps forks beside
// files. What was placed is taken as it stands, in the same turn, for the
// end of the install and for the jobs after this one.
void move_into_place(unpack_job& job, const unpack_target& t) {
  const std::string& root = t.root;
  job.code = beneath_rename(root, t.reached_folder + job.scratch + job.unpacked, t.reached,
                            walk_links_inside);
  if (job.code != 0) {
    // With nothing there, the move fails on the name alone.
    struct stat st;
    if (beneath_lstat(root, t.reached, walk_links_inside, &st) != 0 &&
        name_refused_by_disk(job, t, job.code)) {
      refuse_name(job);
      return;
    }
    job.old_refused = true;
    job.problem = "it could not take the old file's place";
    return;
  }
  struct stat st;
  if (beneath_lstat(root, t.reached, walk_links_inside, &st) == 0) {
    job.placed = identity_of(st);
    note_placed(job, job.placed);
    if (job.place) job.place->put = {job.placed, job.want.sig_want};
  }
  if (job.with_fork)
    beneath_rename(root, t.reached_folder + job.scratch + "._" + t.leaf,
                   t.reached_folder + "._" + t.leaf, walk_links_inside);
}

// A file in place of a file (or of nothing) in a real folder reached
// without a link changes nothing another job's way or place depends on: it
// goes beside the other jobs that do the same, one job at a place at a
// time. False, with nothing done, when the place needs the tree held still
// (a folder or a link there, a link or a missing folder on the way).
bool place_beside_others(unpack_job& job, const unpack_target& t) {
  if (!job.shared || job.with_fork) return false;
  std::shared_lock<std::shared_mutex> side = side_turn(job);
  std::lock_guard<std::mutex> place(
      job.shared->places[std::hash<std::string>()(t.rel) % kPlaceLocks]);
  // Taken without links, what stands is what the judging would find: it is
  // looked at once.
  struct stat st;
  const int r = beneath_lstat(t.root, t.reached, walk_no_links, &st);
  if (r == 0 ? !S_ISREG(st.st_mode) : r != ENOENT || !way_is_plain(t)) return false;
  if (standing_is_as_judged(job, t, r == 0 ? &st : nullptr)) move_into_place(job, t);
  return true;
}

// The unpacked file's mode is set on the file opened without following it,
// never on a link or what one leads to: a program of a Mac bundle is made
// runnable here, once its unpacking proved good, before it takes its place.
void make_runnable(unpack_job& job, const unpack_target& t) {
  if (job.destination.find("Contents/MacOS/") == std::string::npos) return;
  const int fd =
      beneath_open_read(t.root, t.reached_folder + job.scratch + job.unpacked, walk_links_inside);
  job.chmod_result = fd < 0 ? -fd : fchmod(fd, 0755) == 0 ? 0 : errno;
  if (fd >= 0) close(fd);
}

// The scratch folder is made first and its part goes last, whatever
// happened in between. A link is judged by where it leads in the tree as it
// is, so in the job's turn; a file's size and MD5, beside the other jobs.
void unpack_and_place(unpack_job& job, unpack_target t) {
  if (!make_scratch(job, &t)) return;
  job.expanded = true;
  if (unpack_to_scratch(job, t)) {
    struct stat st;
    const bool link = lstat((t.scratch + job.unpacked).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (!link) judge_unpacked(job, t);
    if (!link && job.problem.empty()) make_runnable(job, t);
    if (link || (job.problem.empty() && !place_beside_others(job, t))) {
      unpack_turn turn = tree_turn(job);
      if (link) judge_unpacked(job, t);
      if (job.problem.empty() && place_is_as_judged(job, t) && clear_old_folder(job, t))
        move_into_place(job, t);
    }
  }
  // A job's name in its folder's scratch folder is its own: no turn needed.
  unpack_turn turn = job.in_folder_scratch ? unpack_turn() : tree_turn(job);
  clear_scratch(job, t);
}

// The archive goes unless it is kept, or its file is asked about (it stays
// for the answer).
void finish_file(unpack_job& job) {
  if (!job.keep_archive && !job.changed) job.delete_result = delete_file(job.archive);
}

}  // namespace

void unpack_job::run() {
  log_capture capture(log);
  const unpack_target t = target_of(*this);
  check_entries(*this, t);
  if (problem.empty()) {
    bool plain = false;
    {
      std::shared_lock<std::shared_mutex> side = side_turn(*this);
      plain = shared && way_is_plain(t);
    }
    if (!plain) {
      unpack_turn turn = tree_turn(*this);
      make_room(*this, t);
    }
  }
  if (problem.empty()) unpack_and_place(*this, t);
  finish_file(*this);
}

void unpack_job::failed(const std::string& what) {
  thrown = what;
  problem = "the unpacking stopped: " + what;
  const unpack_target t = target_of(*this);
  if (t.under_dest) clear_scratch(*this, t);
  if (!keep_archive) delete_result = delete_file(archive);
}

std::unique_ptr<unpack_job> make_unpack_job(install_state& in, int file, const std::string& archive,
                                            const std::string& destination,
                                            const file_version_struct& want) {
  auto job = std::make_unique<unpack_job>();
  job->in = &in;
  job->file = file;
  job->archive = archive;
  job->destination = destination;
  job->source = archive;
  job->want = want;
  job->place = place_of_line(in, file);
  job->places = in.places.data();
  job->keep_archive = in.is_dvd != 0;
  job->log_actions = in.stg.log_actions != 0;
  return job;
}

// [SECTION] Reporting

// The jobs out and what they share (the queue's own section is below).
// The lock and what it guards come before the jobs, which take it while
// they run: they are destroyed after them.
struct unpack_queue {
  std::string token = scratch_token();  // the run's, in its scratch folders' names
  unpack_scratch_record record{token};  // goes after the jobs
  unpack_shared shared;
  std::set<file_identity> placed_ids;  // under shared.ids
  std::vector<char> scratch_in_use;    // by slot
  THREAD_ordered_jobs<unpack_job> jobs;
  // Jobs not handed over yet: their place lies beneath a file of this
  // install that is not in place yet.
  std::vector<std::unique_ptr<unpack_job>> held;

  // What a job leaves of the temporary folder when it is never taken back:
  // an archive held, or one kept for a question never asked; and, once no
  // job is out, the run's scratch folders.
  ~unpack_queue() {
    for (const std::unique_ptr<unpack_job>& job : held)
      if (!job->keep_archive) delete_file(job->archive);
    while (!jobs.empty()) unpack_discard_archive(*jobs.pop());
    shared.tidy("");
  }
};

namespace {

unpack_queue& queue_of(install_state& in) {
  if (!in.unpacking) in.unpacking.reset(new unpack_queue);
  return *in.unpacking;
}

}  // namespace

void unpack_discard_archive(const unpack_job& job) {
  if (job.changed && !job.keep_archive) delete_file(job.archive);
}

namespace {

// Logs the problem and shows its alert; a failure of the file system or
// something of the user's in the way stops the install, while a bad archive
// is the mirror's and may be fetched again.
unpack_result report_problem(install_state& in, const unpack_job& job) {
  xer << "Not installing " << job.destination << " from " << job.archive << ": " << job.problem
      << ".\n";
  if (job.changed) return unpack_changed;
  if (!job.way.users.empty()) {
    show_in_the_way(in, job.way);
    return unpack_failed;
  }
  if (job.thrown.empty() && !local_failure(job.code)) return unpack_bad_archive;
  // An old file that may not be replaced (one made immutable) is its own
  // refusal, not the disk's.
  if (job.thrown.empty() && (job.name_refused || (disk_cannot_hold(job.code) &&
                                                  !(job.old_refused && job.code == EPERM)))) {
    const std::string file = "File: " + job.destination;
    const std::string error = std::string("Error: ") + strerror(job.code);
    install_failure(in, "The disk of the installation folder cannot hold a file of the release.",
                    file.c_str(), error.c_str(),
                    job.link ? "Choose a folder on a disk that holds links, and install again."
                             : "Choose a folder on another disk, and install again.",
                    __FILE__, __LINE__);
    return unpack_failed;
  }
  const std::string l2 = "Error: " + (job.thrown.empty() ? error_str(job.code) : job.thrown);
  const std::string l3 = "Compressed File: " + job.archive;
  const std::string l4 = "Destination: " + job.destination;
  // Source and line as the message has always carried them.
  install_failure(in, "The installer cannot extract a file.", l2.c_str(), l3.c_str(), l4.c_str(),
                  "Installer-f/utils", 390);
  return unpack_failed;
}

}  // namespace

unpack_result unpack_report(install_state& in, const unpack_job& job) {
  xer << job.log.str();
  const unpack_result result = job.problem.empty() ? unpack_done : report_problem(in, job);
  // Only what was done: a file stopped before its unpacking, or not put in
  // place, and an archive kept for a question say nothing of either.
  if (job.log_actions) {
    if (job.expanded)
      xer << "EXPANDING file " << job.destination << ", with result=" << job.code << ".\n";
    if (job.placed != kNothingThere)
      xer << "CHMODING  file " << job.destination << ", with result=" << job.chmod_result << ".\n";
    if (!job.keep_archive && (!job.changed || !job.thrown.empty()))
      xer << "DELETING  file " << job.archive << ", with result=" << job.delete_result << ".\n";
  }
  return result;
}

bool unpack_other_run_at_work(const install_state& in) {
  // Without a queue this run has no record there.
  const std::string own = in.unpacking ? in.unpacking->token : std::string();
  run_records runs;
  judge_records(in, runs);
  for (const auto& run : runs.known)
    if (run.second == run_at_work && run.first != own) return true;
  return false;
}

int unpack_make_record(install_state& in) { return queue_of(in).record.make(dest_root(in)); }

int unpack_try_link(install_state& in) {
  // A destination not made yet will be made in its nearest folder that
  // stands, so on that folder's disk.
  std::string folder = dest_root(in);
  struct stat st;
  while (stat(folder.c_str(), &st) != 0 && folder.size() > 1) {
    folder.pop_back();
    folder.erase(folder.rfind('/') + 1);
  }
  const std::string link = folder + record_name(queue_of(in).token) + "-link";
  if (symlink(kScratchNote, link.c_str()) != 0) return errno;
  unlink(link.c_str());
  return 0;
}

unpack_result extract_and_delete_file(install_state& in, const std::string& archive,
                                      const std::string& destination,
                                      const file_version_struct& want, int file,
                                      const place_copy& accept, place_copy* found) {
  std::unique_ptr<unpack_job> job = make_unpack_job(in, file, archive, destination, want);
  job->accept = accept;
  unpack_queue& q = queue_of(in);
  // A slot no job out holds: its folder's name is this job's alone.
  job->scratch = scratch_name(q.token, static_cast<int>(q.scratch_in_use.size()));
  job->record = &q.record;
  job->placed_ids = &q.placed_ids;
  job->run();
  if (found) *found = job->found;
  return unpack_report(in, *job);
}

// [SECTION] The queue

// The jobs out finish (they may be placing a file), each deleting its
// archive as it always does.
void unpack_queue_end::operator()(unpack_queue* q) const { delete q; }

namespace {

int jobs_allowed(const install_state& in) {
  return in.unpacks_out_limit > 0 ? in.unpacks_out_limit : std::max(1, 2 * THREAD_worker_count());
}

}  // namespace

bool unpack_room(const install_state& in) {
  return !in.unpacking || static_cast<int>(in.unpacking->jobs.size()) < jobs_allowed(in);
}

void unpack_hand_over(install_state& in, std::unique_ptr<unpack_job> job, bool here) {
  unpack_queue& q = queue_of(in);
  // Two jobs out never start from one scratch folder name.
  size_t slot = 0;
  while (slot < q.scratch_in_use.size() && q.scratch_in_use[slot]) ++slot;
  if (slot == q.scratch_in_use.size()) q.scratch_in_use.push_back(0);
  q.scratch_in_use[slot] = 1;
  job->scratch_slot = static_cast<int>(slot);
  job->scratch = scratch_name(q.token, job->scratch_slot);
  job->record = &q.record;
  job->shared = &q.shared;
  job->placed_ids = &q.placed_ids;
  q.jobs.submit(std::move(job), here);
}

unpack_job* unpack_next_result(install_state& in) {
  if (!in.unpacking) return nullptr;
  in.unpacking->jobs.drain();
  return in.unpacking->jobs.front_done();
}

std::unique_ptr<unpack_job> unpack_pop(install_state& in) {
  unpack_queue& q = *in.unpacking;
  std::unique_ptr<unpack_job> job = q.jobs.pop();
  q.scratch_in_use[job->scratch_slot] = 0;
  return job;
}

void unpack_drop_all(install_state& in) {
  if (!in.unpacking) return;
  while (!in.unpacking->jobs.empty()) {
    const std::unique_ptr<unpack_job> job = in.unpacking->jobs.pop();
    unpack_discard_archive(*job);
    xer << job->log.str() << "The install had stopped: " << job->destination;
    if (job->problem.empty())
      xer << " was put in place, not counted.\n";
    else
      xer << " not installed from " << job->archive << ": " << job->problem << ".\n";
  }
  in.unpacking.reset();
}

size_t unpack_pending(const install_state& in) {
  return in.unpacking ? in.unpacking->jobs.size() + in.unpacking->held.size() : 0;
}

void unpack_hold(install_state& in, std::unique_ptr<unpack_job> job) {
  queue_of(in).held.push_back(std::move(job));
}

void unpack_release(install_state& in, const std::function<bool(const unpack_job&)>& ready) {
  if (!in.unpacking) return;
  std::vector<std::unique_ptr<unpack_job>>& held = in.unpacking->held;
  // In the order they were held, so that the results come back in it.
  for (size_t k = 0; k < held.size();) {
    if (!ready(*held[k])) {
      ++k;
      continue;
    }
    std::unique_ptr<unpack_job> job = std::move(held[k]);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    const bool here = job->here;
    unpack_hand_over(in, std::move(job), here);
  }
}

unpack_turn unpack_tree_turn(install_state& in) {
  return in.unpacking ? unpack_turn(in.unpacking->shared.tree) : unpack_turn();
}

void unpack_tidy_scratch(install_state& in) {
  if (in.unpacking) in.unpacking->shared.tidy("");
}

int unpack_ended_fd(const install_state& in) {
  return in.unpacking && !in.unpacking->jobs.empty() ? in.unpacking->jobs.ended_fd() : -1;
}
