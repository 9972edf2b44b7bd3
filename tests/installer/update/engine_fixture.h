// The install engine driven without a window, as the installer's frame
// drives it: the state the entry point and the frame leave before an
// install, and the frames of one install. For the engine's own tests and
// for every test that installs a set through it.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/clock.h"
#include "core/globals.h"
#include "installer/update/decisions.h"
#include "installer/update/folders.h"
#include "installer/update/hooks.h"
#include "installer/update/install.h"
#include "installer/update/manifest.h"
#include "installer/update/transfer.h"

namespace engine_tests {

// Sets the install `in` back to a fresh one (its block too) that installs
// the Linux files of version "v1" into dest, with its downloads passing
// through temp (both folders exist).
inline void engine_defaults(install_state& in, const std::string& dest, const std::string& temp) {
  in.reset();
  in.temp_path = temp;
  in.dest_dir_path = dest;
  in.stg = stg_block();
  in.stg.download_os = platform_linux;
  in.stg.rename_folder = 0;
  in.stg.file_action = action_skipped;
  in.install_name = "v1";
  engine_hooks_reset();
}

// The frame's steps at INSTALL with the manifest: the reading, the
// decisions and the folders, then the install started.
inline bool start_install(install_state& in, const std::string& manifest) {
  EXPECT_EQ(read_directory(in, manifest, "t"), dir_read) << in.manifest_problem;
  install_prepare(in);
  if (!choose_files(in)) return false;
  if (!install_disk_takes_links(in)) return true;  // idle again, as the frame leaves it
  make_dirs(in);
  install_start(in);
  return true;
}

// What the frame does at INSTALL with the manifest, then frames until the
// install ends or the seconds pass. Each frame: the clock, then the
// transfer step's hundredth of a second; observe runs as the install starts
// and after every frame. Returns the frames it took.
inline int install_frames(install_state& in, const std::string& manifest, double seconds = 60,
                          const std::function<void()>& observe = nullptr) {
  // The frame that sees INSTALL has brought the clock up to date: the rate
  // counts from the install's own start, not from the last frame before it.
  xtim.xtim_update();
  if (!start_install(in, manifest)) return 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  if (observe) observe();
  int frames = 0;
  while (in.stg.install_phase == phase_installing && std::chrono::steady_clock::now() < deadline) {
    xtim.xtim_update();
    install_frame_step(in, 0.01);
    if (observe) observe();
    ++frames;
  }
  // One refused at its start is idle again.
  EXPECT_NE(in.stg.install_phase, phase_installing) << "the install did not end in time";
  return frames;
}

// The same on a clock the test has set and that stands still: what the
// engine works out from the time (the rate since the start, and with it the
// streams it asks for) is the test's to decide. Each frame is one pass over
// the streams, so observe sees every step; between frames it waits for a
// socket or a finished unpacking, at most a tenth of a second.
inline int install_frames_on_set_clock(install_state& in, const std::string& manifest,
                                       float clock, const std::function<void()>& observe) {
  xtim.act_time = clock;
  if (!start_install(in, manifest)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  observe();
  int frames = 0;
  while (in.stg.install_phase == phase_installing && std::chrono::steady_clock::now() < deadline) {
    install_frame_step(in, 0);
    observe();
    ++frames;
    pollfd fds[kInstallReadyFds];
    poll(fds, static_cast<nfds_t>(install_ready_fds(in, fds, kInstallReadyFds)), 100);
  }
  EXPECT_NE(in.stg.install_phase, phase_installing) << "the install did not end in time";
  EXPECT_EQ(xtim.act_time, clock) << "the clock stood still";
  return frames;
}

}  // namespace engine_tests
