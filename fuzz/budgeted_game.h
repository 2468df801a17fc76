// The game of the script fuzz targets: the simulated game with the plug-in, run by the same
// ScriptRunner as physim, on a budget of host calls so that every input ends, with its files and
// pictures kept in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tools/physim/session_game.h"
#include "tools/script/script_runner.h"

namespace phys {

class BudgetedGame final : public SessionGame {
 public:
  // With `files`, the script's files are a few fixed ones (heightmaps, a mesh, scripts that
  // include each other) and @snapshot draws a picture into memory; without, every file is missing
  // and @snapshot draws nothing.
  BudgetedGame(ScriptOutput& output, bool files);
  ~BudgetedGame() override;

  // Sends the host string unless it asks for a ground too fine to build within the budget; then
  // checks what must hold after every command: no collide pass left open, no removal left waiting.
  void call(std::string_view host_string) override;
  std::string read_file(const std::string& path, std::string* text) override;
  std::string snapshot(const std::string& file, std::string_view label) override;

  // Whether the input's budget of host calls is spent: from then on the string function answers
  // the handle 0 without reaching the plug-in.
  static bool budget_spent();

 private:
  bool files_;
};

// Runs one fuzz input as a script through a ScriptRunner over a BudgetedGame, after "phys: init";
// `prepare` may set the game up first.
void run_fuzz_script(std::string_view input, bool files,
                     const std::function<void(BudgetedGame&)>& prepare = {});

// Runs one fuzz input as a Lua scene over a BudgetedGame with its files, on a budget of Lua
// instructions as well.
void run_fuzz_lua_scene(std::string_view input);

}  // namespace phys
