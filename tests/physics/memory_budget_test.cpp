// What the plug-in takes of a 32-bit game's memory: a pile of 800 bodies in one spot, stepped,
// stays within the plug-in's budget of 256 MiB, and objects made and removed again and again leave
// the heap where it was. Sanitizer builds carry shadow memory and allocators of their own, so these
// run in the plain builds only.
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "physics/ode_types.h"
#include "tests/physics/body_fixture.h"
#include "tests/physics/heap_in_use.h"

#if defined(__SANITIZE_ADDRESS__)
#define PHYS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYS_TEST_SANITIZED 1
#endif
#endif

namespace phys {
namespace {

using memory_budget = BodyTest;

constexpr long k_plugin_budget_kib = 256 * 1024;

// The peak resident memory, in KiB, of a child process that runs `scene` and exits.
long peak_kib_of(const std::function<void()>& scene) {
  pid_t child = fork();
  if (child == 0) {
    scene();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return usage.ru_maxrss;
}

// Every pair touches, and each could give 8 contact joints: the step's budgets bound the update.
TEST_F(memory_budget, eight_hundred_bodies_in_one_spot_step_within_256_mib) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "resident memory is not the plug-in's under the sanitizers";
#endif
  long peak = peak_kib_of([&] {
    for (int id = 1; id <= 800; ++id) {
      ok("create_body " + std::to_string(id));
      ok("set_shape_box " + std::to_string(id) + " 1 1 1");
    }
    step(3);
  });
  EXPECT_LT(peak, k_plugin_budget_kib) << peak << " KiB";
}

// A pile of 800 bodies in one spot makes 16,000 contact joints a step: the step's memory (ODE's and
// the contact group's, some 14 MiB) is taken by its first step and reused by the next, never grown
// again step after step.
TEST_F(memory_budget, the_step_memory_of_a_large_step_stays_as_its_first_step_left_it) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
  for (int id = 1; id <= 800; ++id) {
    ok("create_body " + std::to_string(id));
    ok("set_shape_box " + std::to_string(id) + " 1 1 1");
  }
  step(1);
  size_t after_one = heap_in_use();
  step(3);
  EXPECT_LT(heap_in_use(), after_one + (1u << 20)) << after_one << " bytes after the first step";
}

// 2000 boxes resting side by side make some 10,000 bodies and contact joints a step, whose memory
// ODE keeps from step to step; once they are set apart (no contact left), the next step gives it
// back.
TEST_F(memory_budget, the_step_memory_of_a_spike_goes_back_after_it) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
  ok("create_geom_box 1 200 1 200");
  ok("set_geom_position 1 0 -0.5 0");
  for (int id = 1; id <= 2000; ++id) {
    ok("create_body " + std::to_string(id));
    ok("set_shape_box " + std::to_string(id) + " 1 1 1");
    ok("set_position " + std::to_string(id) + " " + std::to_string(id % 40 * 2 - 40) + " 0.5 " +
       std::to_string(id / 40 * 2 - 25));
  }
  step(3);
  size_t spike = heap_in_use();
  for (int id = 1; id <= 2000; ++id) {
    ok("set_position " + std::to_string(id) + " " + std::to_string(id % 40 * 3) + " 50 " +
       std::to_string(id / 40 * 3));
  }
  step(1);
  EXPECT_LT(heap_in_use() + (1u << 20), spike) << spike << " bytes at the spike";
}

// Every kind of object that a command makes and another removes: after a first round has grown
// what is reused, 100,000 more leave the heap as it was (within a few pages of allocator slack).
TEST_F(memory_budget, create_and_remove_cycles_leave_the_heap_flat) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
  ok("create_geom_box 1 10 1 10");
  ok("set_geom_position 1 0 -0.5 0");
  std::string mesh =
      run("load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvn 0 1 0\n"
          "f 1//1 3//1 2//1\nf 2//1 3//1 4//1");
  const std::string cycle[] = {
      "create_body 2",
      "set_position 2 0 0.4 0",
      "add_force 2 0 1 0",
      "remove_body 2",
      "create_geom_box 3 1 1 1",
      "add_ignore_geom_by_rays 3",
      "remove_geom 3",
      "create_geom_trimesh 4 " + mesh,
      "remove_geom 4",
      "create_ray 5 0 5 0 0 -1 0 10",
      "test_ray_against_world 5",
      "remove_ray 5",
  };
  auto run_cycles = [&](int count) {
    for (int i = 0; i < count; ++i) {
      for (const std::string& command : cycle) run(command);
      if (i % 100 == 0) run("update 0.02");
      diagnostics();  // the fixture keeps what was printed until it is asked for
    }
  };
  run_cycles(1000);
  size_t before = heap_in_use();
  run_cycles(100000);
  size_t after = heap_in_use();
  EXPECT_LT(after, before + 64 * 1024) << before << " bytes before, " << after << " after";
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 1);
}

// Each "init" destroys the previous world with everything in it, and makes no second host location.
TEST_F(memory_budget, a_thousand_inits_over_a_populated_world_leave_the_heap_flat) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
  auto populate = [&] {
    ok("init");
    // Each world loads its mesh: "init" retires the meshes of the world before.
    std::string mesh = run("load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 3//1 2//1");
    ok("build_ground 512 512 64");
    ok("create_geom_trimesh 1 " + mesh);
    for (int id = 1; id <= 20; ++id) {
      std::string n = std::to_string(id);
      ok("create_body " + n);
      ok("set_shape_box " + n + " 1 1 1");
      ok("set_position " + n + " " + std::to_string(id % 5) + " " + std::to_string(1 + id / 5) +
         " 0");
      ok("create_ray " + n + " 0 10 0 0 -1 0 20");
    }
    ok("create_ball_joint 1 2");
    ok("register_on_collision 1");
    step(3);
    diagnostics();
  };
  populate();
  size_t before = heap_in_use(), locations = game().locations.size();
  for (int i = 0; i < 1000; ++i) populate();
  EXPECT_LT(heap_in_use(), before + 64 * 1024) << before << " bytes before";
  EXPECT_EQ(game().locations.size(), locations);
}

}  // namespace
}  // namespace phys
