// The generated parts of the command reference (docs/commands.md): one block per table row, the
// index of all commands and the table of argument kinds, each produced from the command table so
// that the reference cannot drift from what dispatch does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/command_spec.h"
#include "protocol/reply_words.h"

namespace phys {

// The marker lines around a generated block. Everything outside them is hand-written prose.
std::string generated_begin(std::string_view key);
constexpr std::string_view k_generated_end = "<!-- end generated -->";

// The heading of a command's section.
std::string command_heading(const CommandSpec& spec);

// The block of one command: usage, summary, arguments with kinds and units, reply forms, the
// refusals the table applies, and what it does inside a collision callback.
std::string command_block(const CommandSpec& spec);

// The keys of the blocks that are not commands.
constexpr std::string_view k_index_key = "index";
constexpr std::string_view k_argument_kinds_key = "argument kinds";

// The contents of the block of `key` (a command name or one of the keys above), markers excluded;
// false when no block has that key.
bool generated_block(std::string_view key, std::string* contents);

// One generated block found in a reference text.
struct GeneratedBlock {
  std::string key;
  std::string contents;  // between the marker lines, markers excluded
  size_t begin_line;     // 1-based line of the opening marker
};

// The generated blocks of a reference text, in order. A block without its end marker is reported
// in `error`.
std::vector<GeneratedBlock> find_generated_blocks(std::string_view text, std::string* error);

// Every reply word of protocol/reply_words.h has a row in the reference's "## Reply words" table.
// The faults of a reference text against the table, one message each: a command without its
// heading or with two, a block that is missing, misplaced, stale or unknown, and a reply word
// without its row. Empty when the text is true to the table.
std::vector<std::string> check_reference(std::string_view text);

// Rewrites every generated block of `text` from the table, keeping all prose, and appends a
// section for each command that has no block yet. False, with `error` set, when the text names a
// block key the table does not know or a block has no end marker.
bool update_reference(std::string_view text, std::string* updated, std::string* error);

}  // namespace phys
