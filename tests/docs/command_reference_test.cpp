/*
 * Holds the command reference in docs to the command table from both directions. The real document
 * goes through check_reference as it stands, while a synthetic one, completed by update_reference,
 * is damaged in one way at a time to show that the matching fault is reported. The updater is then
 * run on a half-written document to show what it rewrites, keeps and appends, and which markers it
 * refuses. A last test scans the .cpp sources with regular expressions for replies written as
 * literals. Documents and sources are read under PHYS_SOURCE_DIR, so the source tree must be there
 * at run time.
 */
#include "tools/reference/command_reference.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "command/command_table.h"

namespace phys {
namespace {

std::string read_source(const std::filesystem::path& relative) {
  // Binary mode keeps the bytes as they are on disk, so line ends reach the checker unchanged. A
  // file that does not open fails the test but still yields an empty string, because ASSERT macros
  // cannot be used in a function that returns a value.
  std::ifstream in(std::filesystem::path(PHYS_SOURCE_DIR) / relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A reference that passes the check: the reply-word rows, the two tables and every command
// section as the update appends them.
std::string good_reference() {
  std::string text = "# Commands\n\n## Reply words\n\n| reply | when |\n|---|---|\n";
  for (std::string_view word : k_all_reply_words)
    text += "| \"" + std::string(word) + "\" | ... |\n";
  // Both table blocks start empty, the begin marker directly followed by the end marker, and no
  // command section is written at all. update_reference has to fill the two blocks and append the
  // sections.
  text += "\n## Argument kinds\n\n" + generated_begin(k_argument_kinds_key) + "\n" +
          std::string(k_generated_end) + "\n\n## All commands\n\n" + generated_begin(k_index_key) +
          "\n" + std::string(k_generated_end) + "\n";
  std::string updated, error;
  EXPECT_TRUE(update_reference(text, &updated, &error)) << error;
  return updated;
}

// Replaces the first `from` after `after`.
void replace_first(std::string& text, std::string_view from, std::string_view to,
                   std::string_view after = {}) {
  // With the default empty `after` the inner find gives 0 and the whole text is searched. If
  // `after` is absent it gives npos, the outer find then fails too and the assertion reports it.
  // The assertion leaves only this helper, so the calling test goes on with the text unchanged.
  size_t at = text.find(from, text.find(after));
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(command_reference, docs_commands_md_is_true_to_the_table) {
  std::vector<std::string> faults = check_reference(read_source("docs/commands.md"));
  EXPECT_TRUE(faults.empty()) << "docs/commands.md:\n"
                              << joined(faults)
                              << "Regenerate the blocks with: command_reference --update "
                                 "docs/commands.md (then write the prose of new commands)";
}

TEST(command_reference, the_check_finds_each_kind_of_drift) {
  std::string good = good_reference();
  // The undamaged text must give no fault at all; otherwise a case below could pass on a fault
  // that its own change did not cause.
  ASSERT_EQ(check_reference(good), std::vector<std::string>{});

  std::string update_block = generated_begin("update");
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    const char* fault;  // a part of the expected fault
  };
  const Case cases[] = {
      {"a stale block",
       [&](std::string& t) {
         // The search starts at the update block, so the same words earlier in the document are
         // passed over and the damage lands in that block.
         replace_first(t, "finite, from 0.000001 to 1000 |", "finite |", update_block);
       },
       "block 'update' differs"},
      {"a stale index",
       [](std::string& t) { replace_first(t, "| 1 | [`update`]", "| 1 | [`updat`]"); },
       "block 'index' differs"},
      {"a missing heading", [](std::string& t) { replace_first(t, "### `create_body`\n", ""); },
       "'### `create_body`' must appear once, not 0"},
      {"a repeated heading", [](std::string& t) { t += "\n### `get_lc_n`\n"; },
       "'### `get_lc_n`' must appear once, not 2"},
      {"a section without its block",
       [&](std::string& t) {
         // The heading still appears once, but the inserted one closes its section before the
         // generated block, so the block now stands under "Other".
         replace_first(t, "### `remove_body`\n", "### `remove_body`\n\n### Other\n");
       },
       "the section of 'remove_body' does not begin with its generated block"},
      {"a block of no command",
       [](std::string& t) { t += "\n<!-- generated: fly -->\n<!-- end generated -->\n"; },
       "no command or block named 'fly'"},
      {"a block without its end",
       [](std::string& t) { t += "\n### `x`\n\n<!-- generated: update -->\ntext\n"; },
       "has no end marker"},
      {"a reply word without its row",
       [](std::string& t) { replace_first(t, "| \"busy\" | ... |\n", ""); },
       "the reply word \"busy\" has no row"},
      {"a missing table",
       [](std::string& t) { replace_first(t, "<!-- generated: argument kinds -->", ""); },
       "the 'argument kinds' block must appear once, not 0"},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so changes do not add up from one case to the next.
    std::string text = good;
    c.change(text);
    std::string faults = joined(check_reference(text));
    // The expected fault is looked for as a substring of all faults, since one change may cause
    // several.
    EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
  }
}

TEST(command_reference, update_rewrites_blocks_keeps_prose_and_adds_missing_commands) {
  // The text has neither the index nor the argument kinds block: the updater accepts a document
  // without them, though the checker demands them.
  std::string text = "# Commands\n\nIntro.\n\n### `update`\n\n" + generated_begin("update") +
                     "\nold text\n" + std::string(k_generated_end) + "\n\nHand-written prose.\n";
  std::string updated, error;
  ASSERT_TRUE(update_reference(text, &updated, &error)) << error;
  std::string block;
  ASSERT_TRUE(generated_block("update", &block));
  std::string expected_start =
      "# Commands\n\nIntro.\n\n### `update`\n\n" + generated_begin("update") + "\n" + block +
      std::string(k_generated_end) + "\n\nHand-written prose.\n\n## Not yet described\n";
  EXPECT_EQ(updated.substr(0, expected_start.size()), expected_start);
  // `update` has its section already; the other commands must have been appended, each with its
  // heading, a blank line and its begin marker.
  for (const CommandSpec& spec : command_table()) {
    if (spec.name == "update") continue;
    EXPECT_NE(updated.find(command_heading(spec) + "\n\n" + generated_begin(spec.name)),
              std::string::npos)
        << spec.name;
  }
  // The sections appended by the first run must be recognised as present by the second, or they
  // would be added again.
  std::string again;
  ASSERT_TRUE(update_reference(updated, &again, &error));
  EXPECT_EQ(again, updated) << "a second update changes nothing";

  // Both refusals name the line of the begin marker, counted from 1: the marker is on the first
  // line here and on the second in the next text.
  EXPECT_FALSE(
      update_reference("<!-- generated: fly -->\n<!-- end generated -->\n", &again, &error));
  EXPECT_EQ(error, "line 1: no command or block named 'fly'");
  EXPECT_FALSE(update_reference("x\n<!-- generated: update -->\n", &again, &error));
  EXPECT_EQ(error, "line 2: block 'update' has no end marker");
}

// Handlers and dispatch reply words through the constants of protocol/reply_words.h, which the
// reference's reply-word table and the fuzz dictionary are checked against; a literal would escape.
TEST(command_reference, replies_in_the_sources_name_reply_word_constants) {
  const std::regex literal_reply(R"re((reply\(|reply = )"[^"]*")re");
  // Dispatch's refusals are returned; elsewhere a returned literal is a diagnostic text.
  const std::regex literal_return(R"re(return "[^"]*")re");
  const std::regex named_reply(R"re((reply\(|return |reply = )k_reply_\w+)re");
  size_t named = 0;
  for (std::string_view folder : {"command", "physics", "binding", "entry"}) {
    // The iterator does not descend into subfolders, so a source must lie directly in one of the
    // four folders to be scanned.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(PHYS_SOURCE_DIR) / std::string(folder))) {
      if (entry.path().extension() != ".cpp") continue;
      std::string source = read_source(std::filesystem::relative(entry.path(), PHYS_SOURCE_DIR));
      auto forbid = [&](const std::regex& pattern) {
        // The iterator keeps references to `source` and to the pattern, so both must outlive the
        // loop. ADD_FAILURE does not stop it, and one run lists the literals of all files.
        for (std::sregex_iterator m(source.begin(), source.end(), pattern), end; m != end; ++m) {
          ADD_FAILURE() << entry.path().filename() << " replies a literal: " << m->str()
                        << "; name it in protocol/reply_words.h";
        }
      };
      forbid(literal_reply);
      if (folder == "command") forbid(literal_return);
      named += std::distance(std::sregex_iterator(source.begin(), source.end(), named_reply),
                             std::sregex_iterator());
    }
  }
  // Guards the test against passing vacuously: if the reply style changed so that the patterns
  // matched nothing, the bans above would find nothing either. The count runs over all four
  // folders and must reach at least 6.
  EXPECT_GT(named, 5u) << "the patterns no longer find the replies in the sources";
}

}  // namespace
}  // namespace phys
