// Command sequences against one simulated game. The input is a physim script: each line is a host
// string sent through the hooked string function ("phys: ..." lines reach the plug-in, any other
// text the host's own function), "TEXT <<WORD" joins the following lines up to WORD into one host
// string, and the directives @callback, @repeat and @terrain set up the game around them. "init" is
// sent first, so every input starts from a fresh world.
//
// Beyond the sanitizers, the target checks what must hold after every script line: no collide pass
// is left open and no removal is left waiting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/number_text.h"
#include "entry/hooks.h"
#include "text/diagnostics.h"
#include "tools/plugin_session.h"
#include "tools/script_words.h"

namespace {

// Host calls (nested ones included) after which an input stops: enough for any scene the input can
// build, and it keeps callbacks that create bodies in every contact from growing the world without
// end (which would hang a game as well, but is no fault of the plug-in's).
constexpr uint64_t k_call_budget = 600;
constexpr int32_t k_repeat_limit = 16;

// The script's "build_ground" is sent only with a step of at least 16 game units and at most
// 300000 samples (a map-sized ground, 16384 by 16384 at 32, has 263169). A finer one works, but
// every body on it then meets hundreds of thousands of triangles a step and a build costs millions
// of host calls: slow for the game too, yet no fault, and it would stall the fuzzer on inputs that
// find nothing new.
constexpr float k_fuzz_ground_min_step = 16;
constexpr double k_fuzz_ground_max_samples = 300000;

bool ground_too_fine(std::string_view host_string) {
  constexpr std::string_view k_build = "phys: build_ground";
  if (host_string.substr(0, k_build.size()) != k_build) return false;
  std::string_view rest = host_string.substr(k_build.size());
  std::string_view tokens[4];
  for (std::string_view& token : tokens) {
    size_t end = rest.find(' ');
    token = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // tokens[0] is what follows the name up to the first blank (normally nothing).
  float width = phys::parse_real(tokens[1]), depth = phys::parse_real(tokens[2]);
  float step = phys::parse_real(tokens[3]);
  if (!(step >= k_fuzz_ground_min_step)) return true;
  double samples = (static_cast<double>(width) / step + 1) * (static_cast<double>(depth) / step + 1);
  return !(samples <= k_fuzz_ground_max_samples);
}

uint64_t g_calls = 0;

// The string function the game's scripts and callbacks reach: the plug-in's hook until the budget
// is spent, then an empty answer.
game::Handle budgeted_string_function(game::Handle string) {
  if (++g_calls > k_call_budget) return 0;
  return phys::hook_string_native(string);
}

void drop_diagnostics(void*, std::string_view) {}

class CommandScript {
 public:
  explicit CommandScript(std::string_view input) : input_(input) {
    g_calls = 0;
    session_.game.attach_string_function(budgeted_string_function);
  }

  void run() {
    send("phys: init");
    while (!at_end() && g_calls < k_call_budget) run_line(next_line());
  }

 private:
  bool at_end() const { return position_ >= input_.size(); }

  std::string_view next_line() {
    size_t end = input_.find('\n', position_);
    if (end == std::string_view::npos) end = input_.size();
    std::string_view line = input_.substr(position_, end - position_);
    position_ = end + 1;
    return line;
  }

  void run_line(std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    if (line[0] == '@') return run_directive(line.substr(1));
    size_t here = line.rfind(" <<");
    if (here != std::string_view::npos && here + 3 < line.size() &&
        line.find(' ', here + 3) == std::string_view::npos) {
      std::string_view word = line.substr(here + 3);
      std::string text(line.substr(0, here));
      text += '\n';
      bool first = true;
      while (!at_end()) {
        std::string_view body = next_line();
        if (body == word) break;
        if (!first) text += '\n';
        text += body;
        first = false;
      }
      return send(text);
    }
    send(line);
  }

  void run_directive(std::string_view directive) {
    std::string_view rest = directive;
    std::string_view name = phys::next_word(rest);
    if (name == "callback") {
      uint32_t handle = static_cast<uint32_t>(phys::parse_int(phys::next_word(rest)));
      if (!rest.empty()) session_.game.add_callback_line(handle, std::string(rest));
    } else if (name == "repeat") {
      int32_t count = phys::parse_int(phys::next_word(rest));
      if (count > k_repeat_limit) count = k_repeat_limit;
      for (int32_t i = 0; i < count && g_calls < k_call_budget; ++i) send(rest);
    } else if (name == "terrain") {
      std::string_view kind = phys::next_word(rest);
      float a = phys::parse_real(phys::next_word(rest));
      float b = phys::parse_real(phys::next_word(rest));
      float c = phys::parse_real(phys::next_word(rest));
      if (kind == "flat") session_.game.set_terrain([a](float, float) { return a; });
      if (kind == "plane") {
        session_.game.set_terrain([a, b, c](float x, float y) { return a * x + b * y + c; });
      }
    }
  }

  void send(std::string_view host_string) {
    if (ground_too_fine(host_string)) return;
    session_.call(host_string);
    const phys::PhysicsContext& ctx = session_.ctx;
    if (ctx.collide_pass_depth != 0 || !ctx.deferred_removals.empty()) __builtin_trap();
  }

  phys::PluginSession session_;
  std::string_view input_;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phys::set_diagnostic_target({drop_diagnostics, nullptr});
  {
    CommandScript script(std::string_view(reinterpret_cast<const char*>(data), size));
    script.run();
  }
  phys::set_diagnostic_target({nullptr, nullptr});
  return 0;
}
