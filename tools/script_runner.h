// Runs a physim script: host strings sent through the hooked string function of a game, with
// directives that set up the game around them.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script_game.h"

namespace phys {

// A script fault: the message names the file and line.
struct ScriptError {
  std::string message;
};

class ScriptRunner {
 public:
  // Runs against `game`, whose results and diagnostics go to `output` (muted during @repeat).
  ScriptRunner(ScriptGame& game, ScriptOutput& output) : game_(game), output_(output) {}

  // Runs the script's text; `name` is used in error messages and to find files beside it.
  void run_script(std::string_view text, const std::string& name);

  // Runs host strings and directives one line at a time as `read_line` gives them (false at the
  // end), each at once; a fault goes to `report` and the run goes on.
  void run_interactive(const std::function<bool(std::string&)>& read_line,
                       const std::function<void(const std::string&)>& report);

  // When set, gets a line "N DIGEST" after every "update" of the script: N counts the updates, and
  // DIGEST is what "get_world_digest" replied then.
  std::ostream* digests = nullptr;

  // Totals for the closing summary.
  uint64_t commands_run = 0;
  uint64_t updates_run = 0;
  double simulated_seconds = 0;

 private:
  struct Line {
    std::string_view text;
    size_t number;
  };
  void run_line(const Line& line, const std::vector<Line>& lines, size_t& next);
  void run_directive(std::string_view directive, const Line& line);
  // One directive each: the words after its name, and the line for error messages.
  struct Directive {
    std::string_view name;
    void (ScriptRunner::*run)(std::string_view rest, const Line& line);
  };
  static const Directive k_directives[];
  void terrain_directive(std::string_view rest, const Line& line);
  void callback_directive(std::string_view rest, const Line& line);
  void repeat_directive(std::string_view rest, const Line& line);
  void unit_directive(std::string_view rest, const Line& line);
  void remove_directive(std::string_view rest, const Line& line);
  void show_directive(std::string_view rest, const Line& line);
  void null_directive(std::string_view rest, const Line& line);
  void second_directive(std::string_view rest, const Line& line);
  void snapshot_directive(std::string_view rest, const Line& line);
  // Room for "bone H NAME" and seven reals.
  static constexpr size_t k_show_text_size = 512;
  void send(std::string_view host_string);
  void write_digest();
  [[noreturn]] void fail(const Line& line, std::string_view message) const;
  std::string file_beside_script(std::string_view file) const;

  ScriptGame& game_;
  ScriptOutput& output_;
  std::string name_;
};

}  // namespace phys
