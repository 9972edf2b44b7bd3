// Free space of a destination's volume, beside what df reports.
#include "Files/volume.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_support.h"

namespace {

class Volume : public testing_support::TempFolderTest {
 protected:
  Volume() : TempFolderTest("volume") {}
};

TEST_F(Volume, FreeKilobytesOfTheNearestFolderThatExists) {
  // On a disk of the test's own no other writer moves the free space; where
  // none can be mounted, the temporary folder's is taken at a moment when df
  // reads the same before and after it.
  testing_support::small_disk disk(dir + "disk", "8m");
  const std::string base = disk.mounted() ? dir + "disk/" : dir;
  // df counts blocks of 1024 bytes, rounded up; we count kilobytes of 1000.
  auto df_kb = [&base] {
    return std::stod(testing_support::run_command("df -k --output=avail '" + base +
                                                  "' | tail -1")) *
           1.024;
  };
  for (const std::string& path :
       {base, base + "new/", base + "new/deeper/Nimbrel/", base + "file"}) {
    double before = 0, kb = 0, after = 1;
    for (int tries = 0; tries < 1000 && before != after; ++tries) {
      before = df_kb();
      kb = volume_free_kb(path);
      after = df_kb();
    }
    ASSERT_EQ(before, after) << "the volume of " << base << " never stood still";
    EXPECT_NEAR(kb, after, 1.024) << path;
  }
  EXPECT_EQ(volume_free_kb(""), -1.0);
  EXPECT_EQ(volume_free_kb("relative/without/any/folder"), -1.0);
}

}  // namespace
