// Unpacking downloaded archives into place on the worker pool. A stream hands
// its finished archive over and takes its next file at once; the main thread
// takes the results back in the order they were handed over and reports
// them (log lines, alerts), so the install reads the same whichever worker
// ends first.
//
//   hand over       unpack_room(in), then unpack_hand_over(in, job)
//   every step      unpack_next_result(in) until null, each then unpack_pop(in)
//   waits           unpack_ended_fd(in) becomes readable when a job ends
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <vector>

#include "installer/update/install.h"
#include "installer/update/manifest.h"

// The record of a run's scratch folders, kept by the queue (unpack.cpp).
struct unpack_scratch_record;
// What the jobs out share: the tree's turns, the places' locks and the
// scratch folders of the run's folders (unpack.cpp).
struct unpack_shared;
// A turn at the tree: shared while a job only puts a file in place of a
// file in a real folder, exclusive while anything changes its shape.
using unpack_turn = std::unique_lock<std::shared_mutex>;

// What unpacking an archive came to.
enum unpack_result {
  unpack_done = 0,
  unpack_bad_archive = 1,  // not the file the manifest promises: fetch it again elsewhere
  unpack_failed = 2,       // a local failure (a full disk...): shown, and the install stops
  // The place holds something other than what the decisions judged (a copy
  // that changed since, or one reached through a link this run placed): the
  // archive is kept, and the user is asked as about any file of theirs.
  unpack_changed = 3,
};

// Whether a write beneath the destination failed because its disk cannot
// hold what was asked (a link, a name, an attribute, any write at all): not
// permitted, not supported, read-only, a name too long or one the disk
// cannot spell. No other server sends a file that such a disk takes.
bool disk_cannot_hold(int code);

// Whether the "._" entry beside the file rel (beneath root, reached without
// a link) is the file's fork as the unpacking keeps it where the disk holds
// no extended attributes: a plain file holding an AppleDouble block, on
// such a disk. Anything else of that name is not the installer's to move.
bool fork_kept_beside(const std::string& root, const std::string& rel);

// What stands in the way of a new file when a release turns a folder into a
// file or a link, or a file or link into a folder.
struct in_the_way {
  std::string path;                // the entry in the way, as the user sees it
  std::vector<std::string> users;  // what of the user's it holds, beneath the destination
};

// One archive unpacked into place: into the run's scratch folder beside the
// target (under the job's own name there), or, for a file with a fork, into
// a scratch folder of the job's own, only when it holds that one file (and
// its "__MACOSX" twin)
// within the manifest's size, and only once the unpacked file's size and MD5
// are the manifest's (a program under "Contents/MacOS/" then made
// executable, there); then the archive deleted (unless kept). run() may run
// on a worker: it reads of the install the destination and the manifest's
// paths, which stay fixed while files are fetched, and the manifest's
// wishes, which the main thread changes only in the tree's turn (an answer
// that keeps the user's copy); it writes only the job, the records of the
// places it puts something in (see `place` and `places`), and the files
// beneath the destination, and keeps its log lines in `log`.
struct unpack_job {
  // Handed over.
  const install_state* in = nullptr;
  int file = -1;  // its index in the manifest
  std::string archive, destination;
  std::string source;  // the archive's address, for the messages
  file_version_struct want;
  stream_retry retry;    // the stream's tries of the file so far
  bool here = false;     // run on the handing thread (its archive has no name of its own)
  int scratch_slot = 0;  // one per job out: its names in the scratch folders
  std::string scratch;   // the scratch folder's name, ending in "/": for a
                         // folder of its own, the first one tried, then the
                         // one the job made
  std::string unpacked;  // the file's name in it
  bool with_fork = false;          // the archive holds a fork entry
  bool link = false;               // the archive's file is a link
  bool in_folder_scratch = false;  // unpacking in its folder's scratch folder, counted as a user
  // Made (once a run) before the job makes its scratch folder.
  unpack_scratch_record* record = nullptr;
  bool keep_archive = false;
  bool log_actions = false;
  // The tree's turns and what the jobs share; null when nothing runs beside
  // the job.
  unpack_shared* shared = nullptr;
  // What may stand at the place when the file goes there: what the
  // examination judged or this run put there (the place's record, whose
  // `put` the jobs write holding the place's lock; null for a file of no
  // place), what the user agreed to replace, the very bytes the file
  // brings, or any file this run placed (the set, shared by the jobs, under
  // its own lock).
  place_record* place = nullptr;
  // The run's records of places (in.places, fixed in size while jobs run):
  // a job that removes a judged copy to make a folder notes it on that
  // place's record, in the tree's turn.
  place_record* places = nullptr;
  place_copy accept;
  std::set<file_identity>* placed_ids = nullptr;

  // Found by run().
  int code = 0;         // behind the problem, as the log reports it
  std::string problem;  // the first problem met; empty when none
  in_the_way way;       // what of the user's stood in the way
  int chmod_result = 0, delete_result = 0;
  bool changed = false;                  // the place did not hold what was judged
  bool old_refused = false;              // what stood at the place would not give way
  bool name_refused = false;             // the disk cannot hold the file's name
  bool expanded = false;                 // its unpacking was begun
  place_copy found;                      // what stood at the place
  file_identity placed = kNothingThere;  // the file as put in place
  std::string thrown;                    // what run() threw, when it did
  std::ostringstream log;

  void run();
  // run() was cut short (it threw, or its thread ended): a local failure,
  // and what it left (its scratch folder, the archive) goes.
  void failed(const std::string& what);
};

// A job for the archive of record `want` (file index `file`, -1 for none) that
// goes to destination.
std::unique_ptr<unpack_job> make_unpack_job(install_state& in, int file, const std::string& archive,
                                            const std::string& destination,
                                            const file_version_struct& want);

// Logs what the job did and reports its problem: a failure of the file system
// or something of the user's in the way sets install_error and shows its
// alert (only logged once the run has failed); a bad archive is the mirror's
// and may be fetched again.
unpack_result unpack_report(install_state& in, const unpack_job& job);
// The archive a job kept for its question (unpack_changed) goes, unless the
// install keeps its archives.
void unpack_discard_archive(const unpack_job& job);

// Removes, from every folder that holds a file of the manifest, the scratch
// folders an interrupted run left there: those of a run whose record shows
// it ended (its lock free) that hold only files and links under the names a
// job gives (the note's, a job's, a file the manifest names there, and its
// fork), whatever state its jobs were stopped in, then its record (the
// places' records made first: places_build); and, of a run without a record,
// those that hold the note a job writes and nothing but what the job
// unpacked, or the note of a run's folder and nothing but files under jobs'
// names. A run still at work keeps its own, and a folder of the user's is
// never taken for one by its name.
void unpack_sweep_leftovers(const install_state& in);
// Whether another run, of this program or another copy of it, is at work in
// the destination (its record there locked): two installs in one folder
// would rename and clear it under each other.
bool unpack_other_run_at_work(const install_state& in);
// Whether the destination's disk holds links: one is made in the
// destination (or, while it is not made yet, in its nearest folder that
// stands) and removed again. 0, or the errno that refused it.
int unpack_try_link(install_state& in);
// How many records of ended runs the sweep would find in the destination's
// own folder (each one the sign of a run killed while it unpacked), judged
// as the sweep judges them; nothing is removed.
int unpack_ended_runs(const install_state& in);

// The run's record of its scratch folders, made now rather than by the
// first job: it is the install's first write beneath the destination, so an
// installation whose folders all stand already still learns at the start
// when nothing can be written there. 0, or the errno that stopped it (the
// same each time); it goes with the queue.
int unpack_make_record(install_state& in);

// The whole of it here and now: the job run on this thread and reported.
// file: the manifest's index (-1 none), whose place's examined copy may be
// replaced; accept: what else the user agreed to replace; *found (when
// given) gets what stood at the place.
unpack_result extract_and_delete_file(install_state& in, const std::string& archive,
                                      const std::string& destination,
                                      const file_version_struct& want, int file = -1,
                                      const place_copy& accept = place_copy(),
                                      place_copy* found = nullptr);

// The archives handed over and not yet taken back. Whether another may be
// handed over: at most two a worker wait, so that a slow disk holds back the
// streams rather than filling the temporary folder.
bool unpack_room(const install_state& in);
// The job gets its scratch folder's name and goes to a worker, or is run at
// once on this thread (`here`, or without workers).
void unpack_hand_over(install_state& in, std::unique_ptr<unpack_job> job, bool here = false);
// The oldest job handed over, once it has run; null while it runs or when
// none is out.
unpack_job* unpack_next_result(install_state& in);
std::unique_ptr<unpack_job> unpack_pop(install_state& in);
// The jobs handed over and not taken back, and those held.
size_t unpack_pending(const install_state& in);
// A job whose place lies beneath another file of this install that is not
// in place yet waits, so that what it replaces is what stands once that
// file is there whichever finishes first; unpack_release hands over, in
// the order they were held, those for which ready() now holds. A held
// job's archive goes when the install stops.
void unpack_hold(install_state& in, std::unique_ptr<unpack_job> job);
void unpack_release(install_state& in, const std::function<bool(const unpack_job&)>& ready);
// The install stops: the jobs out finish (each deleting its archive), their
// results are logged, never shown or counted, and the queue goes.
void unpack_drop_all(install_state& in);
// Held while the tree beneath the destination changes shape (folders made or
// removed, links placed, files deleted), so that the jobs and the main
// thread's deletions take turns; the jobs that only put a file in place of a
// file run side by side, and the unpacking and the MD5 check, the long part,
// beside everything. Holds nothing while no job is out.
unpack_turn unpack_tree_turn(install_state& in);
// Once no job is out: the scratch folders the run made in the folders it
// placed files in go (each a note and nothing else by now).
void unpack_tidy_scratch(install_state& in);
// Readable once a job has ended since the last unpack_next_result; -1 when
// no job is out.
int unpack_ended_fd(const install_state& in);
