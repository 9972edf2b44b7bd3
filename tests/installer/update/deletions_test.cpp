// The files a release drops, deleted at the end of its streams: one the
// disk will not let go (a folder of the installation on a read-only tmpfs
// the test mounts, as root) leaves the install not complete, against sets
// served by nginx on loopback (the fixture is in engine_test.h).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/errors.h"
#include "installer/update/hooks.h"
#include "tests/installer/update/engine_test.h"

// Loopback addresses (each case runs as its own process, beside the rest of
// the suite): 127.0.46.1-.2 dropped files on a read-only disk.
namespace {

class Deletions : public EngineOnADisk {
 protected:
  void drop_disk() override { disk_.reset(); }

  std::unique_ptr<testing_support::small_disk> disk_;
};

const char kDropped[] =
    "The installation is not complete: a file the release drops could not be "
    "deleted.";

// The installation's scenery folder is a disk of its own that has become
// read-only since release 1 was installed; release 2 drops two of its
// tiles and changes a file elsewhere. The tiles stay, and the run says so
// whether or not the actions are logged: each tile's failure is logged
// with the system's reason, the end is the failed one and its one alert
// names the first tile and the reason, and the next start offers the
// deletions again. When a download fails as well (after the deletions: one
// stream takes the files in the manifest's order, and a failed run takes no
// more), that failure is the one alert.
TEST_F(Deletions, ADroppedFileTheDiskKeepsLeavesTheInstallNotComplete) {
  struct dropping {
    const char* name;
    const char* addr;
    bool bad_archive;  // release 2's new file reaches the run damaged
  };
  const dropping cases[] = {{"only the deletions fail", "127.0.46.1", false},
                            {"a download fails too", "127.0.46.2", true}};
  const std::string dest = in.dest_dir_path;
  const std::string scenery = dest + "Custom Scenery";
  const std::string t8 = scenery + "/tiles/t8.dat", t9 = scenery + "/tiles/t9.dat";
  const std::string reason = error_str(EROFS);
  for (const dropping& c : cases) {
    SCOPED_TRACE(c.name);
    disk_.reset();
    run_command("rm -rf '" + dest + "'* '" + dir + "m1'");
    run_command("mkdir -p '" + dir + "m1/www'");
    disk_ = std::make_unique<testing_support::small_disk>(scenery, "400k");
    if (!disk_->mounted()) GTEST_SKIP() << disk_->why_not();
    serve(0, "m1", c.addr);
    stg.log_actions = 1;
    make_set({set_file("All/Custom Scenery/tiles/t1.dat", "tile 1"),
              set_file("All/Custom Scenery/tiles/t8.dat", "tile 8"),
              set_file("All/Custom Scenery/tiles/t9.dat", "tile 9"), set_file("All/b.txt", "b")});
    install();
    ASSERT_EQ(stg.install_error, 0);
    ASSERT_EQ(in.next.all_done, 1);
    ASSERT_EQ(in.dest_dir_path, dest);
    if (!disk_->make_read_only()) GTEST_SKIP() << disk_->why_not();

    run_command("rm -rf '" + dir + "m1/www/v1'");
    make_set({set_file("All/Custom Scenery/tiles/t1.dat", "tile 1"),
              set_file("All/Custom Scenery/tiles/t8.dat", "").after({"tile 8"}).now_gone(),
              set_file("All/Custom Scenery/tiles/t9.dat", "").after({"tile 9"}).now_gone(),
              set_file("All/b.txt", "b 2").after({"b"}), set_file("All/z.txt", "z")});
    if (c.bad_archive) write_file(dir + "m1/www/v1/All/z.txt.zip", "damaged");
    stg.log_actions = 0;
    stg.stream_count = 1;
    const size_t from = log().size();
    install();
    const std::string text = log().substr(from);
    EXPECT_EQ(stg.install_error, 1);
    EXPECT_EQ(in.next.all_done, 0);
    EXPECT_EQ(read_file(t8), "tile 8");
    EXPECT_EQ(read_file(t9), "tile 9");
    EXPECT_EQ(read_file(dest + "b.txt"), "b 2");
    for (const std::string& tile : {t8, t9}) {
      EXPECT_NE(text.find("Could not delete " + tile + ": " + reason + ".\n"), std::string::npos)
          << text;
    }
    EXPECT_EQ(alerts_shown(text), 1u) << text;
    const std::string alert =
        std::string(kDropped) + "\nFile: " + t8 + " and 1 more\nError: " + reason + "\n";
    if (c.bad_archive) {
      EXPECT_NE(text.find("The installer could not get a good copy of a file from any server."),
                std::string::npos)
          << text;
      // The deletions' failure is told at the run's end; a run whose
      // download failed first may be stopped before it gets there (then it
      // says "Not shown" of it), but never shows it.
      EXPECT_EQ(text.find(alert), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(alert), std::string::npos) << text;
    }

    int fetch = -1, remove = -1;
    next_run_finds(&fetch, &remove);
    EXPECT_EQ(fetch, c.bad_archive ? 1 : 0);
    EXPECT_EQ(remove, 2);
    reset_streams(in);
    mirrors_.clear();
  }
}

}  // namespace
