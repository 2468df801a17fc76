// Runs a physim script: host strings sent through the hooked string function of a game, with
// directives that set up the game around them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script/journal_reader.h"
#include "tools/script/script_game.h"

namespace phys {

// A script fault: the message names the file and line.
struct ScriptError {
  std::string message;
};

class ScriptRunner {
 public:
  // Runs against `game`, whose results and diagnostics go to `output` (muted during the leading
  // runs of a one-line @repeat).
  ScriptRunner(ScriptGame& game, ScriptOutput& output);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs the script's text (any line ends, see lf_text); `name` is used in messages and to find
  // the files that the script names beside it.
  void run_script(std::string_view text, const std::string& name);

  // Replays the journal of a match (`text`, read from the file `name`): every command the game
  // sent, in order, while the game answers the plug-in from the journal; the first difference
  // from what was recorded stops the run with a fault naming the journal's line.
  void run_replay(std::string_view text, const std::string& name);

  // Runs host strings and directives one line at a time as `read_line` gives them (false at the
  // end), each at once; a fault goes to `report` and the run goes on.
  void run_interactive(const std::function<bool(std::string&)>& read_line,
                       const std::function<void(const std::string&)>& report);

  // For scenes that another language drives line by line (tools/script/lua_scene.h): a file of
  // the run, named `name` in messages and holding `text`; the line that the next results,
  // refusal lines and --echo name; a host string sent as a script line sends it (its reply
  // returned); one line of this script format (a host string or a directive) run at the current
  // line; the reply to the latest host string at any depth; and "FILE:LINE" of the current line.
  size_t add_source(std::string name, std::string text) {
    return add_file(std::move(name), std::move(text));
  }
  void at_line(size_t file, size_t number);
  size_t current_file() const { return current_.file; }
  size_t current_number() const { return current_.number; }
  std::string send_line(std::string_view host_string);
  void run_text(std::string_view text);
  const std::string& last_reply() const { return last_reply_; }
  std::string where_now() const { return where(current_); }
  // The path that a file named at the current line stands for (beside the current file).
  std::string path_beside(std::string_view file) const;

  // When set, gets a line "N DIGEST" after every "update" of the script: N counts the updates, and
  // DIGEST is what "get_world_digest" replied then.
  std::ostream* digests = nullptr;

  // Receives the lines that point at a script line without stopping the run: refusals
  // ("FILE:LINE: COMMAND -> REPLY") and warnings ("FILE:LINE: warning: ..."), each with its line
  // end. Identical lines in a row come once, the last of them with " (N times in a row)".
  // Standard error unless set.
  std::function<void(std::string_view line)> notice;

  // Told of every such line as it comes, before identical ones are folded (for a record of the
  // run that places each line in time).
  std::function<void(std::string_view line)> note;

  // Passes on the line that is held back in case the next is the same; run_script and each
  // line of run_interactive end with it.
  void flush_notices();

  // Script lines (each run of a repeated one counting) after which the run stops with a fault;
  // for runs that must end, such as the fuzz target's.
  uint64_t line_limit = UINT64_MAX;

  // Totals for the closing summary: host strings sent by the script, the "update" commands among
  // them that stepped the world and the sum of their steps, and the refusals reported.
  uint64_t commands_run = 0;
  uint64_t updates_run = 0;
  double simulated_seconds = 0;
  uint64_t refusals = 0;
  // Warnings about host strings and mesh texts that the plug-in reads otherwise than meant.
  uint64_t warnings = 0;

 private:
  // Where a line comes from: the index of its file in files_, and its number there.
  struct Place {
    size_t file = 0;
    size_t number = 0;
  };
  struct Line {
    std::string_view text;
    Place place;
  };
  struct ScriptFile {
    std::string name;  // as messages show it
    std::string text;
    std::vector<Line> lines;
  };
  // A host string that a callback handle runs, and the @callback line that added it.
  struct CallbackLine {
    std::string text;
    Place place;
  };

  size_t add_file(std::string name, std::string text);
  void run_lines(const std::vector<Line>& lines, size_t begin, size_t end);
  void run_line(const std::vector<Line>& lines, size_t& next, size_t end);
  void run_directive(std::string_view directive, const std::vector<Line>& lines, size_t& next,
                     size_t end);
  size_t block_end(const std::vector<Line>& lines, size_t begin, size_t end) const;
  std::string heredoc_text(std::string_view text, std::string_view word,
                           const std::vector<Line>& lines, size_t& next, size_t end);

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
  void include_directive(std::string_view rest, const Line& line);
  void mesh_directive(std::string_view rest, const Line& line);
  void end_directive(std::string_view rest, const Line& line);
  // Room for "bone H NAME" and seven reals.
  static constexpr size_t k_show_text_size = 512;
  // Includes within includes, at most.
  static constexpr size_t k_include_depth = 32;

  void send(std::string_view host_string);
  void write_digest();
  // Takes the result of a host string: counts steps, reports refusals; returns the script line.
  size_t take_result(int depth, std::string_view command, std::string_view result);
  void lint_mesh(std::string_view mesh_text, size_t file, size_t first_number);
  void lint_command(std::string_view host_string, const Place& place);
  void warn(const Place& place, std::string_view message);
  // Hands a line to `notice`, folding identical lines in a row into one.
  void notify(std::string line);
  void count_line(const Line& line);
  std::string where(const Place& place) const;
  [[noreturn]] void fail(const Line& line, std::string_view message) const;
  std::string file_beside_script(std::string_view file, const Line& line) const;
  std::string read_named_file(const std::string& path, const Line& line);
  size_t load_file(const std::string& path, const Line& line);

  ScriptGame& game_;
  ScriptOutput& output_;
  std::deque<ScriptFile> files_;
  std::map<std::string, size_t> file_by_path_;
  std::vector<std::string> include_stack_;
  std::vector<CallbackLine> callback_lines_;
  Place current_;
  uint64_t lines_run_ = 0;
  uint64_t digested_updates_ = 0;
  bool asking_digest_ = false;      // while write_digest asks the plug-in
  ReplaySource* replay_ = nullptr;  // the replay being run, if any
  std::string last_reply_;
  bool hinted_init_ = false;  // the first "no world" has told to send init first
  std::string held_notice_;   // the latest line reported, not yet passed on
  uint64_t held_count_ = 0;   // how many times in a row it came
};

}  // namespace phys
