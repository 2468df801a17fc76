#include "fuzz/budgeted_game.h"

#include "entry/hooks.h"
#include "text/diagnostics.h"
#include "text/number_text.h"
#include "text/split_text.h"
#include "tools/picture/world_picture.h"
#include "tools/script/lua_scene.h"

namespace phys {
namespace {

// Host calls (nested ones included) after which an input gets only empty answers: enough for any
// scene the input can build, and it keeps callbacks that create bodies in every contact from
// growing the world without end (which would hang a game as well, but is no fault of the
// plug-in's).
constexpr uint64_t k_call_budget = 600;
// Script lines (each run of a repeated one counting) after which the runner stops an input.
constexpr uint64_t k_line_budget = 2000;
// Lua instructions after which a Lua scene is stopped (a loop that never ends is no fault).
constexpr uint64_t k_lua_instruction_budget = 5000000;

// "build_ground" is sent only with a step of at least 16 game units and at most 300000 samples (a
// map-sized ground, 16384 by 16384 at 32, has 263169). A finer one works, but every body on it
// then meets hundreds of thousands of triangles a step and a build costs millions of host calls:
// slow for the game too, yet no fault, and it would stall the fuzzer on inputs that find nothing
// new.
constexpr float k_fuzz_ground_min_step = 16;
constexpr double k_fuzz_ground_max_samples = 300000;

bool ground_too_fine(std::string_view host_string) {
  constexpr std::string_view k_build = "phys: build_ground";
  if (host_string.substr(0, k_build.size()) != k_build) return false;
  // The command's tokens as the plug-in cuts them: the name, then width, depth and step.
  std::string_view tokens[4];
  split_front(host_string.substr(std::string_view("phys: ").size()), ' ', tokens);
  float width = parse_real(tokens[1]), depth = parse_real(tokens[2]);
  float step = parse_real(tokens[3]);
  if (!(step >= k_fuzz_ground_min_step)) return true;
  double samples =
      (static_cast<double>(width) / step + 1) * (static_cast<double>(depth) / step + 1);
  return !(samples <= k_fuzz_ground_max_samples);
}

uint64_t g_calls = 0;

// The string function the game's scripts and callbacks reach: the plug-in's hook until the budget
// is spent, then an empty answer.
game::Handle budgeted_string_function(game::Handle string) {
  if (++g_calls > k_call_budget) return 0;
  return hook_string_native(string);
}

// The files a script of the fuzz target can name.
struct FuzzFile {
  std::string_view name;
  std::string_view text;
};
constexpr FuzzFile k_files[] = {
    {"hill.pgm", "P2\n3 3\n8\n0 1 0\n1 8 1\n0 1 0\n"},
    {"hill5.pgm", std::string_view("P5\n2 2\n65535\n\x00\x01\xff\xff\x80\x00\x00\x00", 21)},
    {"tile.obj", "o tile\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 0 1\r\nvn 0 1 0\r\nf 1//1 2//1 3//1\r\n"},
    {"part.phys", "phys: create_body 7\n@include other.phys\nphys: update 0.02\n"},
    {"other.phys", "\xEF\xBB\xBF@mesh tile.obj\r\n@include part.phys\r\n"},
    {"part.lua", "phys('create_body 8') include('part.phys') return 8, include('other.lua')"},
    {"other.lua", "return include('part.lua')"},
};

}  // namespace

BudgetedGame::BudgetedGame(ScriptOutput& output, bool files) : SessionGame(output), files_(files) {
  g_calls = 0;
  session().game.attach_string_function(budgeted_string_function);
}

BudgetedGame::~BudgetedGame() = default;

bool BudgetedGame::budget_spent() { return g_calls > k_call_budget; }

void BudgetedGame::call(std::string_view host_string) {
  if (ground_too_fine(host_string)) return;
  ContextParts ctx = parts_of(session().ctx);
  // A Lua callback sends its commands from inside the collide pass, which stays open then.
  bool outermost = ctx.collide_pass_depth == 0;
  SessionGame::call(host_string);
  if (outermost && (ctx.collide_pass_depth != 0 || !ctx.deferred_removals.empty())) {
    __builtin_trap();
  }
}

std::string BudgetedGame::read_file(const std::string& path, std::string* text) {
  if (files_) {
    std::string_view name = path;
    name.remove_prefix(
        name.find_last_of('/') == std::string_view::npos ? 0 : name.find_last_of('/') + 1);
    for (const FuzzFile& file : k_files) {
      if (file.name == name) {
        *text = std::string(file.text);
        return {};
      }
    }
  }
  return "No such file or directory";
}

std::string BudgetedGame::snapshot(const std::string&, std::string_view label) {
  if (!files_) return {};
  const PhysicsContext& ctx = session().ctx;
  std::string svg = world_picture_svg(ctx, picture_layout(world_extent(ctx)), label);
  if (svg.empty()) __builtin_trap();
  return {};
}

namespace {
void drop_diagnostics(void*, std::string_view) {}
}  // namespace

void run_fuzz_script(std::string_view input, bool files,
                     const std::function<void(BudgetedGame&)>& prepare) {
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  {
    ScriptOutput output(DiagnosticsTo::off, [](std::string_view) {});
    BudgetedGame game(output, files);
    ScriptRunner runner(game, output);
    runner.notice = [](std::string_view) {};
    runner.line_limit = k_line_budget;
    if (prepare) prepare(game);
    game.call("phys: init");
    try {
      runner.run_script(input, "fuzz/input.phys");
    } catch (const ScriptError&) {
    }
  }
  set_diagnostic_target(previous);
}

void run_fuzz_lua_scene(std::string_view input) {
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  {
    ScriptOutput output(DiagnosticsTo::off, [](std::string_view) {});
    BudgetedGame game(output, true);
    ScriptRunner runner(game, output);
    runner.notice = [](std::string_view) {};
    try {
      LuaScene scene(runner, game, output);
      scene.instruction_limit = k_lua_instruction_budget;
      scene.run(input, "fuzz/input.lua");
    } catch (const ScriptError&) {
    } catch (const std::bad_alloc&) {
    }
  }
  set_diagnostic_target(previous);
}

}  // namespace phys
