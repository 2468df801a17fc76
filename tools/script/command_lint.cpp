#include "tools/script/command_lint.h"

#include <array>

#include "command/command_table.h"
#include "text/split_text.h"
#include "tools/script/update_step.h"

namespace phys {
namespace {

// The commands that are their whole text.
constexpr std::string_view k_whole_commands[] = {"ver", "init"};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The name of a blank other than the space at the start of `text`, and its length in bytes; 0
// when `text` does not start with one. UTF-8's no-break and wide spaces count: editors make them.
size_t other_blank(std::string_view text, std::string_view* name) {
  struct Blank {
    std::string_view bytes, name;
  };
  static constexpr Blank k_blanks[] = {
      {"\t", "a tab"},
      {"\v", "a vertical tab"},
      {"\f", "a form feed"},
      {"\r", "a carriage return"},
      {"\n", "a line end"},
      {"\xC2\xA0", "a no-break space"},
      {"\xE3\x80\x80", "an ideographic space"},
      {"\xE2\x80\xAF", "a narrow no-break space"},
  };
  for (const Blank& blank : k_blanks) {
    if (text.substr(0, blank.bytes.size()) == blank.bytes) {
      *name = blank.name;
      return blank.bytes.size();
    }
  }
  // U+2000 to U+200A, the typographic spaces.
  if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80' &&
      static_cast<unsigned char>(text[2]) >= 0x80 && static_cast<unsigned char>(text[2]) <= 0x8A) {
    *name = "a typographic space";
    return 3;
  }
  return 0;
}

// The row dispatch runs for the text: the first whose name the text begins with.
const CommandSpec* row_of(std::string_view text) {
  for (const CommandSpec& spec : command_table()) {
    if (text.substr(0, spec.name.size()) == spec.name) return &spec;
  }
  return nullptr;
}

std::string argument_list(const CommandSpec& spec) {
  std::string names;
  for (size_t i = 0; i < spec.arg_count; ++i) {
    if (i) names += ", ";
    names += spec.args[i].name;
  }
  return names;
}

std::string takes(const CommandSpec& spec, size_t given) {
  if (spec.arg_count == 0) {
    return std::string(spec.name) + " takes no arguments, the line gives " + std::to_string(given);
  }
  return std::string(spec.name) + " takes " + std::to_string(spec.arg_count) +
         (spec.arg_count == 1 ? " argument (" : " arguments (") + argument_list(spec) +
         "), the line gives " + std::to_string(given);
}

}  // namespace

std::vector<std::string> lint_host_string(std::string_view host_string) {
  std::vector<std::string> warnings;
  constexpr std::string_view k_bare_prefix = "phys:";
  if (host_string.substr(0, k_bare_prefix.size()) != k_bare_prefix) return warnings;
  if (host_string.substr(0, k_host_prefix.size()) != k_host_prefix) {
    warnings.push_back(quoted(k_bare_prefix) +
                       " without a space after it: the game takes the line as its own text, "
                       "and no command runs");
    return warnings;
  }
  std::string_view text = host_string.substr(k_host_prefix.size());
  for (std::string_view whole : k_whole_commands) {
    if (text.size() > whole.size() && text.substr(0, whole.size()) == whole &&
        (text[whole.size()] == ' ' || text[whole.size()] == '\t')) {
      warnings.push_back(quoted(whole) + " is the whole command: with anything after it (" +
                         quoted(text) + ") the line is no command and replies \"null\"");
      return warnings;
    }
  }
  const CommandSpec* spec = row_of(text);
  if (!spec) return warnings;  // an unknown command: its "null" is reported as a refusal
  bool mesh = spec->arg_count > 0 && spec->args[0].kind == ArgKind::mesh_text;
  if (mesh) return warnings;  // the mesh text is its own (mesh_lint)
  for (size_t at = 0; at < text.size(); ++at) {
    std::string_view name;
    if (other_blank(text.substr(at), &name) > 0) {
      warnings.push_back(std::string(name) + " at column " +
                         std::to_string(k_host_prefix.size() + at + 1) +
                         ": only spaces part the arguments, so the words on either side are "
                         "one token");
      break;
    }
  }
  // The tokens as the plug-in cuts them (at every space, a trailing one giving no last token):
  // the name, the arguments and the first token after them are kept, the rest only counted, so
  // that a line costs no allocation for its tokens.
  std::array<std::string_view, k_max_args + 2> tokens;
  size_t total = 0;
  for_each_token(text, ' ', [&](std::string_view token) {
    if (total < tokens.size()) tokens[total] = token;
    ++total;
  });
  if (total > 0 && tokens[0] != spec->name) {
    warnings.push_back(quoted(tokens[0]) + " is read as " + std::string(spec->name));
  }
  size_t given = total == 0 ? 0 : total - 1;
  size_t count = spec->arg_count;
  for (size_t i = 1; i < total && i <= spec->arg_count; ++i) {
    if (tokens[i].empty()) {
      warnings.push_back(
          "two spaces in a row: argument " + std::to_string(i) + " (" +
          std::string(spec->args[i - 1].name) + ") is the empty token between them and " +
          (spec->args[i - 1].kind == ArgKind::text ? "reads as empty" : "reads as 0"));
      break;
    }
  }
  if (given < spec->arg_count) {
    std::string missing;
    for (size_t i = given; i < spec->arg_count; ++i) {
      if (i > given) missing += i + 1 == spec->arg_count ? " and " : ", ";
      missing += spec->args[i].name;
    }
    bool numbers = false, texts = false;
    for (size_t i = given; i < spec->arg_count; ++i)
      (spec->args[i].kind == ArgKind::text ? texts : numbers) = true;
    warnings.push_back(takes(*spec, given) + ": " + missing +
                       (given + 1 == spec->arg_count ? " reads as " : " read as ") +
                       (numbers && texts ? "0 and empty"
                        : numbers        ? "0"
                                         : "empty"));
  } else if (given > count) {
    std::string extra(tokens[count + 1]);
    warnings.push_back(takes(*spec, given) + ": " + quoted(extra) +
                       (given == count + 1 ? " is" : " and what follows are") + " not read");
  }
  return warnings;
}

}  // namespace phys
