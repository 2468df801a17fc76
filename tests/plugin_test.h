// The fixture of plug-in tests: a fresh plug-in over a fresh simulated game for every test, with
// the diagnostic lines it printed collected.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

namespace phys {

class PluginTest : public ::testing::Test {
 protected:
  PluginTest();
  ~PluginTest() override;

  // Sends "phys: " + command and returns the reply.
  std::string run(std::string_view command) { return session_->run(command); }
  // Sends a whole host string.
  std::string call(std::string_view host_string) { return session_->call(host_string); }
  // Runs "init" and checks that it worked.
  void init();
  // Runs the command and checks that it replied "ok".
  void ok(const std::string& command) { ASSERT_EQ(run(command), "ok") << command; }
  // Runs each command and checks that it replied "ok".
  void run_ok(std::initializer_list<std::string> commands);
  // The diagnostic text printed since the last call, and forgets it.
  std::string diagnostics();

  game::Game& game() { return session_->game; }
  PhysicsContext& ctx() { return session_->ctx; }
  // The context's members, for tests that look inside the world.
  ContextParts parts() { return parts_of(session_->ctx); }

 private:
  std::string printed_;
  DiagnosticTarget previous_;
  std::unique_ptr<PluginSession> session_;
};

// A table row: a command and the reply it must get.
struct CommandCase {
  const char* command;
  const char* reply;
};

}  // namespace phys
