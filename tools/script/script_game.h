// The game a physim script runs against, and where its output goes. physim runs scripts against the
// simulated game in its own process; the Windows host program runs them against Game.dll with the
// plug-in DLL loaded, so the script runner sees the game only through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script/journal_reader.h"

namespace phys {

enum class DiagnosticsTo : uint8_t { stdout_stream, stderr_stream, off };

// Routes a script run's results and the plug-in's diagnostic lines: results always to `write`,
// diagnostics to `write`, standard error or nowhere. While muted nothing is written.
class ScriptOutput {
 public:
  ScriptOutput(DiagnosticsTo diagnostics, std::function<void(std::string_view)> write)
      : diagnostics_(diagnostics), write_(std::move(write)) {}

  // A result of the string function for the host string `command`, indented two spaces per level
  // of nesting. `on_result` sees it first, muted or not.
  void result(int depth, std::string_view command, std::string_view text);
  // Diagnostic text as the plug-in printed it (whole lines with their line ends).
  void diagnostic(std::string_view text);
  // A line the script prints itself (a Lua scene's print), at `line`.
  void script_line(std::string_view text);

  bool muted = false;
  // While the scene played --behind the script runs: the recordings of the run leave it out.
  bool behind = false;
  // The result of the latest script line's call (depth 0), muted or not.
  std::string last_result;
  // With `echo`, every line written starts with "LINE: ": the script line of its result (as
  // `on_result` answers), or `line` for diagnostics and directive output.
  bool echo = false;
  size_t line = 0;
  // Told of every result; returns the script line that the result's command comes from.
  std::function<size_t(int depth, std::string_view command, std::string_view result)> on_result;
  // The script line now running, as "FILE:LINE" (set by the runner).
  std::function<std::string()> where;

 private:
  void write_lines(std::string_view text, size_t line);

  DiagnosticsTo diagnostics_;
  std::function<void(std::string_view)> write_;
};

// Terrain height in game units at game (x, y).
using GameTerrain = std::function<float(float x, float y)>;

// The game: takes host strings and the set-up of the script's directives, and reports every
// result (and every diagnostic line of the plug-in, in order) to its ScriptOutput.
class ScriptGame {
 public:
  virtual ~ScriptGame() = default;

  // Calls the hooked string function with a host string, the way a map script does.
  virtual void call(std::string_view host_string) = 0;
  // The same with the handle 0, which names no string.
  virtual void call_null() = 0;
  // Calls the hooked second native and returns its result.
  virtual uint32_t call_second(uint32_t value) = 0;
  virtual void set_terrain(GameTerrain terrain) = 0;
  // Appends a host string to the lines that the callback handle runs.
  virtual void add_callback_line(uint32_t callback, std::string text) = 0;
  // Appends a function of the script's (a Lua scene's) to what the callback handle runs; returns
  // the reason it cannot, or an empty text.
  virtual std::string add_callback_function(uint32_t callback, std::function<void()> run);

  // Units with a model whose bones are numbered in the order named (first table, then second).
  // Each returns the reason it could not be done, or an empty text. A game without units refuses.
  virtual std::string add_unit(uint32_t unit, float x, float y,
                               const std::vector<std::string>& first,
                               const std::vector<std::string>& second);
  virtual std::string remove_unit(uint32_t unit);
  // The unit's game position.
  virtual std::string unit_position(uint32_t unit, float* x, float* y);
  // The bone's transform: x, y, z (height), then rotation x, y, z, w.
  virtual std::string bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]);

  // Writes a picture of the plug-in's world to `file`, titled with `label`; returns the reason it
  // could not, or an empty text. A game whose plug-in runs in another process draws nothing.
  virtual std::string snapshot(const std::string& file, std::string_view label);

  // Completes what the run of the script `name` records (pictures of every frame, the page) when
  // it has run; returns the reason it could not, or an empty text.
  virtual std::string finish(const std::string& name) {
    (void)name;
    return {};
  }

  // Makes the game answer the plug-in from the journal of a match instead of from itself, for as
  // long as the returned source lives; null, with the reason in `error`, for a game that cannot.
  virtual std::unique_ptr<ReplaySource> begin_replay(const ParsedJournal& journal,
                                                     std::string* error) {
    (void)journal;
    *error = "this game cannot replay a journal (physim can)";
    return nullptr;
  }

  // Told of every line the runner reports without stopping (refusals, warnings, hints), with its
  // line end.
  virtual void note(std::string_view line) { (void)line; }

  // What went wrong in the game's dealings with the plug-in during the run (lines), or empty.
  virtual std::string faults() const { return {}; }

  // Reads a file that the script names (@include, @mesh, @terrain pgm); returns the system's
  // reason it could not, or an empty text.
  virtual std::string read_file(const std::string& path, std::string* text);
};

}  // namespace phys
