// The plug-in that a benchmark scene is built on: a fresh simulated game with the plug-in attached
// and the world initialised, its diagnostic lines dropped while it lives so that printing stays out
// of the measurement.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

namespace phys {

class BenchSession {
 public:
  BenchSession() {
    set_diagnostic_target({drop_diagnostics, nullptr});
    session = std::make_unique<PluginSession>();
    session->run("init");
  }
  ~BenchSession() {
    session.reset();
    set_diagnostic_target({nullptr, nullptr});
  }
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  std::string run(const std::string& command) { return session->run(command); }

  std::unique_ptr<PluginSession> session;

 private:
  static void drop_diagnostics(void*, std::string_view) {}
};

}  // namespace phys
