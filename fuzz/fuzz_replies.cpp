// Every reply against the grammar of its command: the input is a physim script, run as the command
// target runs it (fuzz/budgeted_game.h), and each reply the plug-in gives, those to commands sent
// from collision callbacks included, must be its row's reply form or one of the row's words
// (protocol/reply_form.h), with every real finite; "ver", "init" and texts that name no command
// have their own. The same input then runs a second time in the same process, in a fresh session,
// and must give the same transcript, reply for reply: no state of an earlier world may change what
// a later one answers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "command/command_table.h"
#include "fuzz/budgeted_game.h"
#include "protocol/reply_form.h"
#include "protocol/reply_words.h"

namespace {

constexpr std::string_view k_prefix = "phys: ";

bool one_of(std::string_view reply, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (reply == word) return true;
  }
  return false;
}

// Whether the reply is one the command text may get. The plug-in reads a host string up to its
// first NUL, as the game hands it over.
bool reply_in_grammar(std::string_view text, std::string_view reply) {
  std::string_view command = text.substr(k_prefix.size());
  command = command.substr(0, command.find('\0'));
  if (command == "ver") return reply == phys::k_version;
  if (command == "init") {
    return one_of(reply, {phys::k_reply_ok, phys::k_reply_ode_failed, phys::k_reply_busy,
                          phys::k_reply_no_memory});
  }
  for (const phys::CommandSpec& spec : phys::command_table()) {
    if (command.substr(0, spec.name.size()) == spec.name) {
      return phys::reply_fits(spec.reply, spec.all_words(), reply);
    }
  }
  return reply == phys::k_reply_null;
}

// One run of the input in a fresh session: every plug-in reply, with its nesting depth, in order.
std::string transcript_of(std::string_view input) {
  std::string transcript;
  phys::run_fuzz_script(input, false, [&](phys::BudgetedGame& game) {
    game.session().game.on_result = [&](int depth, std::string_view text, std::string_view result) {
      // Past the call budget the string function answers the handle 0 itself.
      if (text.substr(0, k_prefix.size()) != k_prefix || phys::BudgetedGame::budget_spent()) {
        return;
      }
      if (!reply_in_grammar(text, result)) {
        std::fprintf(stderr, "reply \"%.*s\" to \"%.*s\" fits no form of the command\n",
                     static_cast<int>(result.size()), result.data(), static_cast<int>(text.size()),
                     text.data());
        __builtin_trap();
      }
      transcript += std::to_string(depth);
      transcript += ' ';
      transcript += result;
      transcript += '\n';
    };
  });
  return transcript;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string first = transcript_of(input);
  if (std::string second = transcript_of(input); second != first) {
    std::fprintf(stderr, "the second run answered differently:\n%s\n--- first run:\n%s\n",
                 second.c_str(), first.c_str());
    __builtin_trap();
  }
  return 0;
}
