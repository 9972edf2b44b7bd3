// Set before main in every test program, so before any OpenGL context.
//
// Mesa's shader disk cache writes into the user's cache folder, which a test
// must leave as it found it, and runs a thread whose condition variable a
// fork can copy in the middle of a wait: a death test's child that then
// draws hangs for ever. No test wants the cache, so none gets it; a value
// given from outside still counts.
//
// Every case starts on the clock of a fresh process: in a whole run the
// time an earlier case left would otherwise decide what a case sees (a rate
// measured since a stale start, a sum of seconds that rounds otherwise), so
// a case could pass alone and fail after another, or the other way round.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/clock.h"

namespace {

const bool no_shader_cache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

class fresh_clock_per_case : public ::testing::EmptyTestEventListener {
  // Before the fixture is made, so that its constructor sees the fresh clock too.
  void OnTestStart(const ::testing::TestInfo&) override { xtim_class::xtim_reset(); }
};

const bool clock_reset_per_case = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_clock_per_case);
  return true;
}();

}  // namespace
