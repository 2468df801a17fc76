/*
 * Redirects diagnostics into a string for the whole life of the plug-in session, and checks
 * command replies with gtest assertions.
 */
#include "tests/plugin_test.h"

namespace phys {

PluginTest::PluginTest() {
  previous_ = set_diagnostic_target(
      {[](void* user, std::string_view text) { static_cast<std::string*>(user)->append(text); },
       &printed_});
  session_ = std::make_unique<PluginSession>();
  printed_.clear();  // the banner
}

PluginTest::~PluginTest() {
  // Ends the session while printed_ still receives its output.
  session_.reset();
  set_diagnostic_target(previous_);
}

void PluginTest::init() {
  ASSERT_EQ(run("init"), "ok");
  // Drops what "init" printed.
  diagnostics();
}

void PluginTest::run_ok(std::initializer_list<std::string> commands) {
  // A failure skips the remaining commands but returns only from this helper.
  for (const std::string& command : commands) ASSERT_EQ(run(command), "ok") << command;
}

std::string PluginTest::diagnostics() {
  std::string text;
  text.swap(printed_);
  return text;
}

}  // namespace phys
