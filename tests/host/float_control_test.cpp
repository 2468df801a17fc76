#include "host/float_control.h"

#include <gtest/gtest.h>

#include "tools/script/hostile_float.h"

namespace phys {
namespace {

// A state another piece of host code may leave set: round down, flush-to-zero, x87 at 53 bits.
constexpr FloatControl k_driver_state = {0xBF80, 0x067F};

void set_state(const FloatControl& state) {
  write_mxcsr(state.mxcsr);
  write_x87(state.x87);
}

// The control state with the exception flags left out.
FloatControl control(const FloatControl& state) {
  return {state.mxcsr & ~k_mxcsr_flags, state.x87};
}

bool same(const FloatControl& a, const FloatControl& b) {
  return a.mxcsr == b.mxcsr && a.x87 == b.x87;
}

// Each test starts in the state it names and ends in the state it found.
class float_control : public ::testing::Test {
 protected:
  float_control() : before_(read_float_control()) {}
  ~float_control() override { set_state(before_); }

 private:
  FloatControl before_;
};

TEST_F(float_control, a_command_computes_in_the_plugins_state_and_gives_the_host_its_own_back) {
  for (FloatControl host : {k_hostile_float_control, k_plugin_float_control, k_driver_state}) {
    host.mxcsr |= 0x20;  // a precision flag the host has raised
    set_state(host);
    {
      PluginFloatScope command;
      EXPECT_TRUE(same(control(read_float_control()), k_plugin_float_control));
      volatile float third = 1.0f / 3.0f;  // raises the precision flag again
      (void)third;
      {
        HostFloatScope call;
        EXPECT_TRUE(same(control(read_float_control()), control(host)));
      }
      EXPECT_TRUE(same(control(read_float_control()), k_plugin_float_control));
    }
    EXPECT_TRUE(same(read_float_control(), host)) << std::hex << read_float_control().mxcsr;
  }
}

TEST_F(float_control, a_host_call_that_leaves_another_state_is_followed_by_the_plugins) {
  for (const FloatControl& host : {k_plugin_float_control, k_hostile_float_control}) {
    set_state(host);
    {
      PluginFloatScope command;
      {
        HostFloatScope call;
        set_state(k_driver_state);
      }
      EXPECT_TRUE(same(control(read_float_control()), k_plugin_float_control));
    }
    EXPECT_TRUE(same(control(read_float_control()), control(host)));
  }
}

TEST_F(float_control, a_command_from_a_host_callback_has_a_scope_of_its_own) {
  set_state(k_hostile_float_control);
  {
    PluginFloatScope outer;
    {
      HostFloatScope callback;
      PluginFloatScope inner;
      EXPECT_TRUE(same(control(read_float_control()), k_plugin_float_control));
      PluginFloatScope::end_innermost();  // the inner reply's conversion
      EXPECT_TRUE(same(control(read_float_control()), k_hostile_float_control));
    }
    EXPECT_TRUE(same(control(read_float_control()), k_plugin_float_control));
    PluginFloatScope::end_innermost();
    EXPECT_TRUE(same(control(read_float_control()), k_hostile_float_control));
  }
  EXPECT_TRUE(same(control(read_float_control()), k_hostile_float_control));
}

TEST_F(float_control, outside_a_command_a_host_call_changes_nothing) {
  set_state(k_driver_state);
  {
    HostFloatScope call;
    EXPECT_TRUE(same(read_float_control(), k_driver_state));
  }
  EXPECT_TRUE(same(read_float_control(), k_driver_state));
}

}  // namespace
}  // namespace phys
