/*
 * Builds the Markdown blocks of the command reference from the command table, and checks or
 * updates a text that mixes such blocks with prose. Small helpers turn kinds, reply forms and
 * reply words into phrases, the block builders join these into tables and lists, and
 * generated_block picks the builder for a key. Both check_reference and update_reference cut the
 * text into lines, look for marker lines and ask generated_block what belongs between them.
 * Because they share that one source, the blocks written by an update are equal to what the check
 * expects. No state is kept between calls.
 */
#include "tools/reference/command_reference.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "command/command_table.h"

namespace phys {
namespace {

std::string quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// The cast drops any fraction (2.5 would give "2"), so this suits only whole limits that fit a
// long long.
std::string whole_number(float value) { return std::to_string(static_cast<long long>(value)); }

// A large limit as a script writes it: "1e+15".
std::string large_number(float value) {
  // "%g" writes at most six significant digits plus an exponent, so even -3.40282e+38 takes 12
  // characters.
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// How a token of the kind is read.
std::string_view read_as(ArgKind kind) {
  // The default covers real, coordinate, length, mass, velocity and step, which differ in their
  // limits but not in how the token is read.
  switch (kind) {
    case ArgKind::integer: return "integer";
    case ArgKind::text: return "text";
    case ArgKind::mesh_text: return "mesh text";
    default: return "real";
  }
}

// The values of the kind that pass the table's check; empty for kinds that are never refused.
std::string accepted(ArgKind kind) {
  // An empty result is a signal to the callers, which print "never refused" in its place. The
  // limits come from the shared constants, so changing one of them can make the blocks of an
  // existing reference stale.
  const std::string world = whole_number(k_world_bound);
  switch (kind) {
    case ArgKind::real: return "finite";
    case ArgKind::coordinate: return "finite, from -" + world + " to " + world;
    case ArgKind::length: return "finite, above 0, at most " + world;
    case ArgKind::mass:
      return "finite, from " + std::to_string(k_min_mass) + " to " + large_number(k_max_mass);
    case ArgKind::velocity: {
      const std::string speed = whole_number(k_speed_bound);
      return "finite, from -" + speed + " to " + speed;
    }
    case ArgKind::step:
      return "finite, from " + std::to_string(k_min_step) + " to " + large_number(k_max_step);
    default: return {};
  }
}

std::string_view kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::integer: return "integer";
    case ArgKind::real: return "real";
    case ArgKind::coordinate: return "coordinate";
    case ArgKind::length: return "length";
    case ArgKind::mass: return "mass";
    case ArgKind::velocity: return "velocity";
    case ArgKind::step: return "step";
    case ArgKind::text: return "text";
    case ArgKind::mesh_text: return "mesh text";
  }
  return "?";
}

// How the kind's token is turned into a value.
std::string_view reading(ArgKind kind) {
  switch (kind) {
    case ArgKind::integer:
      return "leading blanks, a sign and digits (atoi); no digits reads 0; saturates at 32 bits";
    case ArgKind::text: return "the token as it stands";
    case ArgKind::mesh_text:
      return "everything from the 14th character of the command text on (the one character "
             "after the name is skipped, whatever it is)";
    default:
      return "the longest number at the front of the token (atof), narrowed to a 32-bit real; "
             "no number reads 0";
  }
}

// This is also the row order of the argument kinds table. A new kind has to be added here by hand;
// without that it gets no row, although command blocks still name it.
constexpr ArgKind k_all_kinds[] = {ArgKind::integer, ArgKind::real, ArgKind::coordinate,
                                   ArgKind::length,  ArgKind::mass, ArgKind::velocity,
                                   ArgKind::step,    ArgKind::text, ArgKind::mesh_text};

// The kind's name, with how it is read when the name does not say it.
std::string kind_text(ArgKind kind) {
  std::string name(kind_name(kind));
  // A length gives "length (real)", while integer, real, text and mesh text equal their reading
  // and stand alone.
  return name == read_as(kind) ? name : name + " (" + std::string(read_as(kind)) + ")";
}

std::string form_text(ReplyForm form) {
  switch (form) {
    case ReplyForm::ok: return "\"ok\"";
    case ReplyForm::three_reals: return "three reals, \"%f %f %f\"";
    case ReplyForm::contact_info:
      return "\"%u %u %f %f %f %f %f %f %f\": both body ids, position, normal, depth";
    case ReplyForm::id_or_zero: return "an id, \"%d\", or \"0\"";
    case ReplyForm::mesh_id:
      return "the new mesh id in decimal, or \"-1\" when the text is refused";
    case ReplyForm::digest: return "16 lower-case hex digits";
  }
  return "?";
}

// These strings fill a cell of the index table, so they must not contain '|', which would start a
// new column; alternatives are parted by " / " instead.
std::string_view short_form_text(ReplyForm form) {
  switch (form) {
    case ReplyForm::ok: return "\"ok\"";
    case ReplyForm::three_reals: return "\"%f %f %f\"";
    case ReplyForm::contact_info: return "\"%u %u %f %f %f %f %f %f %f\"";
    case ReplyForm::id_or_zero: return "\"%d\" / \"0\"";
    case ReplyForm::mesh_id: return "mesh id / \"-1\"";
    case ReplyForm::digest: return "16 hex digits";
  }
  return "?";
}

// The row's form and the words of its own, as the reference states them.
std::string replies(const CommandSpec& spec) {
  std::string text = form_text(spec.reply);
  // The words come out in the order of k_reply_word_texts, whatever the row.
  for (const ReplyWordText& word : k_reply_word_texts) {
    if (has_word(spec.words, word.word)) text += ", or " + quoted(word.text);
  }
  return text;
}

std::string short_replies(const CommandSpec& spec) {
  std::string text(short_form_text(spec.reply));
  for (const ReplyWordText& word : k_reply_word_texts) {
    if (has_word(spec.words, word.word)) text += " / " + quoted(word.text);
  }
  return text;
}

// Every word the row may give instead of its form, the shared rule's included.
std::string every_word(const CommandSpec& spec) {
  std::string text;
  for (const ReplyWordText& word : k_reply_word_texts) {
    // all_words() is asked here where replies() asks words, so this list can name words that the
    // reply form line of the same block leaves out.
    if (!has_word(spec.all_words(), word.word)) continue;
    if (!text.empty()) text += ", ";
    text += quoted(word.text);
  }
  return text;
}

std::string_view in_pass_rule(InPass rule) {
  switch (rule) {
    case InPass::serve: return "served as anywhere else";
    case InPass::defer:
      return "replies at once; the object answers until the collide pass ends and goes then, "
             "before the step";
    case InPass::refuse: return "refused with \"busy\"; nothing changes";
  }
  return "?";
}

std::string usage(const CommandSpec& spec) {
  std::string text(spec.name);
  for (size_t i = 0; i < spec.arg_count; ++i) {
    text += ' ';
    // An argument named "body id" becomes BODY_ID, since a space inside a name would look like two
    // tokens in the usage line.
    for (char c : spec.args[i].name) text += c == ' ' ? '_' : static_cast<char>(std::toupper(c));
  }
  return text;
}

// One checked argument is enough for command_block to print its "bad value" line; a command
// without arguments gives false.
bool has_checked_argument(const CommandSpec& spec) {
  for (size_t i = 0; i < spec.arg_count; ++i) {
    if (is_checked(spec.args[i].kind)) return true;
  }
  return false;
}

std::string anchor(std::string_view name) { return "#" + std::string(name); }

std::string index_block() {
  std::string text = "| # | command | id | reply form | summary |\n|---|---|---|---|---|\n";
  size_t order = 1;
  for (const CommandSpec& spec : command_table()) {
    // The first column counts rows in table order, while the third is the numeric value of the id,
    // so the two may differ.
    text += "| " + std::to_string(order++) + " | [`" + std::string(spec.name) + "`](" +
            anchor(spec.name) + ") | " + std::to_string(static_cast<int>(spec.id)) + " | " +
            short_replies(spec) + " | " + std::string(spec.summary) + " |\n";
  }
  return text;
}

std::string argument_kinds_block() {
  std::string text = "| kind | read as | \"bad value\" unless |\n|---|---|---|\n";
  for (ArgKind kind : k_all_kinds) {
    std::string values = accepted(kind);
    text += "| " + std::string(kind_name(kind)) + " | " + std::string(reading(kind)) + " | " +
            (values.empty() ? "never refused" : values) + " |\n";
  }
  return text;
}

// The name must match in full; a key with an extra blank finds nothing and gives null.
const CommandSpec* find_spec(std::string_view name) {
  for (const CommandSpec& spec : command_table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// The view points into the text given to lines_of, which must outlive it. As `end` is an offset
// into that same text, callers can cut out ranges with their line ends intact.
struct TextLine {
  std::string_view text;
  size_t end;  // offset just past the line and its line end
};

std::vector<TextLine> lines_of(std::string_view text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  // "a\nb" gives {"a", 2} and {"b", 3}. A final '\n' adds no empty last line, and an empty text
  // gives no lines. Only '\n' is cut off, so a '\r' stays in the line and counts in comparisons.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(
        {text.substr(start, next - start - (end == std::string_view::npos ? 0 : 1)), next});
    start = next;
  }
  return lines;
}

// The key of an opening marker line, or false.
bool begin_marker_key(std::string_view line, std::string* key) {
  constexpr std::string_view open = "<!-- generated: ";
  constexpr std::string_view close = " -->";
  // The length test comes first because the two patterns could share a space: "<!-- generated:
  // -->" has 19 characters, passes both comparisons, yet is shorter than 16 + 4, and the key
  // length computed below would wrap around.
  if (line.size() < open.size() + close.size() || line.substr(0, open.size()) != open ||
      line.substr(line.size() - close.size()) != close) {
    return false;
  }
  *key = std::string(line.substr(open.size(), line.size() - open.size() - close.size()));
  return true;
}

}  // namespace

// Has to agree byte for byte with the patterns in begin_marker_key, or update_reference would not
// recognise the blocks it appended itself.
std::string generated_begin(std::string_view key) {
  return "<!-- generated: " + std::string(key) + " -->";
}

// check_reference compares whole lines with this text, so a heading of another level or with words
// added counts as absent.
std::string command_heading(const CommandSpec& spec) {
  return "### `" + std::string(spec.name) + "`";
}

// A count with a comma between each group of three digits.
std::string grouped(size_t count) {
  std::string digits = std::to_string(count), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the digits left are 6 at i = 1 and 3 at i = 4, which gives "1,234,567". The test
    // for i > 0 keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The cap a command meets, in the words of docs/RELIABILITY.md; empty for commands that add
// nothing.
std::string cap_rule(WorldObject makes) {
  // The results are fragments without a capital or full stop, because command_block puts "once"
  // before them and "; nothing changes." after them.
  const WorldLimits& caps = k_world_limits;
  switch (makes) {
    case WorldObject::none: return {};
    case WorldObject::body:
      return "the world holds " + grouped(caps.bodies) +
             " bodies (those whose id was used again count)";
    case WorldObject::geom:
      return "the world holds " + grouped(caps.geoms) +
             " geoms (shapes of removed bodies and geoms whose id was used again count)";
    case WorldObject::ray:
      return "the world holds " + grouped(caps.rays) + " rays (those whose id was used again " +
             "count) or " + grouped(caps.geoms) + " geoms";
    case WorldObject::joint: return "the world holds " + grouped(caps.joints) + " joints";
    case WorldObject::callback:
      return grouped(caps.callbacks) + " registrations are made (a handle registered twice " +
             "counts twice)";
  }
  return {};
}

std::string command_block(const CommandSpec& spec) {
  // Each piece closes with its own line end, so the block ends in one too, and the end marker that
  // callers put straight after it starts on a new line.
  std::string text = "```\n" + usage(spec) + "\n```\n\n" + std::string(spec.summary) + "\n\n";
  if (spec.arg_count == 0) {
    text += "No arguments.\n\n";
  } else {
    text += "| token | argument | kind | unit | \"bad value\" unless |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < spec.arg_count; ++i) {
      const ArgSpec& arg = spec.args[i];
      std::string values = accepted(arg.kind);
      text += "| " + std::to_string(i + 1) + " | " + std::string(arg.name) + " | " +
              kind_text(arg.kind) + " | " +
              (arg.unit.empty() ? std::string("-") : std::string(arg.unit)) + " | " +
              (values.empty() ? "never refused" : values) + " |\n";
    }
    text += "\n";
  }
  text += "- Reply form: " + replies(spec) + ".\n";
  text += std::string("- Needs the world: ") +
          (spec.needs_world ? "yes, \"no world\" before \"init\"" : "no") + ".\n";
  text += "- Inside a collision callback: " + std::string(in_pass_rule(spec.in_pass)) + ".\n";
  if (has_checked_argument(spec)) {
    text += "- \"bad value\" when an argument is outside its kind's values.\n";
  }
  if (std::string cap = cap_rule(spec.makes); !cap.empty()) {
    text += "- \"no memory\" once " + cap + "; nothing changes.\n";
  }
  text += "- Every reply word it may give: " + every_word(spec) + ".\n";
  return text;
}

bool generated_block(std::string_view key, std::string* contents) {
  // The fixed keys are tried before the command names, so a command called "index" could not have
  // a block of its own. When nothing matches, `contents` is left as it was.
  if (key == k_index_key) {
    *contents = index_block();
    return true;
  }
  if (key == k_argument_kinds_key) {
    *contents = argument_kinds_block();
    return true;
  }
  if (const CommandSpec* spec = find_spec(key)) {
    *contents = command_block(*spec);
    return true;
  }
  return false;
}

std::vector<GeneratedBlock> find_generated_blocks(std::string_view text, std::string* error) {
  std::vector<GeneratedBlock> blocks;
  std::vector<TextLine> lines = lines_of(text);
  // Blocks do not nest: the search runs from an opening marker to the next end marker, and the
  // loop resumes after that. `error` is written only on failure, so a caller that tests it must
  // pass it in empty. Blocks found before the failure are still returned.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string key;
    if (!begin_marker_key(lines[i].text, &key)) continue;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].text != k_generated_end) ++j;
    if (j == lines.size()) {
      *error = "line " + std::to_string(i + 1) + ": block '" + key + "' has no end marker";
      return blocks;
    }
    size_t from = lines[i].end;
    size_t to = lines[j - 1].end;
    blocks.push_back({key, std::string(text.substr(from, to - from)), i + 1});
    i = j;
  }
  return blocks;
}

bool update_reference(std::string_view text, std::string* updated, std::string* error) {
  std::string out;
  std::vector<TextLine> lines = lines_of(text);
  std::vector<std::string_view> seen;
  bool has_missing_heading = false;
  size_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text == "## Not yet described") has_missing_heading = true;
    std::string key;
    if (!begin_marker_key(lines[i].text, &key)) continue;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].text != k_generated_end) ++j;
    if (j == lines.size()) {
      *error = "line " + std::to_string(i + 1) + ": block '" + key + "' has no end marker";
      return false;
    }
    std::string contents;
    if (!generated_block(key, &contents)) {
      *error = "line " + std::to_string(i + 1) + ": no command or block named '" + key + "'";
      return false;
    }
    // The name is taken from the table row because `seen` holds views, and the local `key` is gone
    // after this pass.
    if (const CommandSpec* spec = find_spec(key)) seen.push_back(spec->name);
    // Copies the prose since the last block together with the opening marker line. Moving `start`
    // to the beginning of the end marker line then skips the old contents and leaves that marker
    // for the next copy.
    out += text.substr(start, lines[i].end - start);
    out += contents;
    start = lines[j - 1].end;
    i = j;
  }
  out += text.substr(start);
  bool appended = false;
  for (const CommandSpec& spec : command_table()) {
    if (std::find(seen.begin(), seen.end(), spec.name) != seen.end()) continue;
    // The heading is added at most once, and not when the text already has it, so repeated updates
    // do not pile up headings. New sections go to the end of the text in either case.
    if (!appended && !has_missing_heading) {
      if (!out.empty() && out.back() != '\n') out += '\n';
      out += "\n## Not yet described\n";
    }
    appended = true;
    std::string contents;
    generated_block(spec.name, &contents);
    // This is the layout check_reference asks for, a heading whose first block is the command's
    // own, and the next update finds the block and rewrites it in place.
    out += "\n" + command_heading(spec) + "\n\n" + generated_begin(spec.name) + "\n" + contents +
           std::string(k_generated_end) + "\n";
  }
  *updated = std::move(out);
  return true;
}

// Collects headings and markers first, then compares the blocks, then counts headings and blocks
// per command, and last looks for the reply word rows. Faults are gathered instead of stopping at
// the first, so one run lists them together.
std::vector<std::string> check_reference(std::string_view text) {
  std::vector<std::string> faults;
  std::vector<TextLine> lines = lines_of(text);
  auto at = [](size_t line) { return "line " + std::to_string(line) + ": "; };

  // Headings outside fenced code, and the first generated block of each heading's section.
  struct Section {
    std::string heading;
    size_t line;
    std::string first_key;
  };
  std::vector<Section> sections;
  std::vector<std::pair<std::string, size_t>> keys;
  bool in_fence = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i].text;
    // Fence lines flip the flag, so "# build" inside a code sample is not taken for a heading. The
    // usage part of a command block both opens and closes a fence and leaves the flag as it was.
    if (line.substr(0, 3) == "```") in_fence = !in_fence;
    std::string key;
    if (begin_marker_key(line, &key)) {
      keys.push_back({key, i + 1});
      // Only the first block after a heading is noted; prose may stand between the two. A heading
      // of any level starts a new section.
      if (!sections.empty() && sections.back().first_key.empty()) sections.back().first_key = key;
    } else if (!in_fence && !line.empty() && line[0] == '#') {
      sections.push_back({std::string(line), i + 1, {}});
    }
  }

  std::string error;
  std::vector<GeneratedBlock> blocks = find_generated_blocks(text, &error);
  // The search stops at an unclosed block, so the ones after it are not compared in this run.
  if (!error.empty()) faults.push_back(error);
  for (const GeneratedBlock& block : blocks) {
    std::string expected;
    if (!generated_block(block.key, &expected)) {
      faults.push_back(at(block.begin_line) + "no command or block named '" + block.key + "'");
    } else if (block.contents != expected) {
      faults.push_back(at(block.begin_line) + "block '" + block.key +
                       "' differs from the command table; run command_reference --update");
    }
  }
  auto count_keys = [&](std::string_view key) {
    return std::count_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
  };
  for (std::string_view key : {k_index_key, k_argument_kinds_key}) {
    if (count_keys(key) != 1) {
      faults.push_back("the '" + std::string(key) + "' block must appear once, not " +
                       std::to_string(count_keys(key)) + " times");
    }
  }
  for (const CommandSpec& spec : command_table()) {
    std::string heading = command_heading(spec);
    std::string name(spec.name);
    auto count = std::count_if(sections.begin(), sections.end(),
                               [&](const Section& s) { return s.heading == heading; });
    if (count != 1) {
      faults.push_back("'" + heading + "' must appear once, not " + std::to_string(count) +
                       " times");
      // Without exactly one heading there is no single section to look into, so the block checks
      // are skipped for this command.
      continue;
    }
    auto section = std::find_if(sections.begin(), sections.end(),
                                [&](const Section& s) { return s.heading == heading; });
    // first_key is empty when the section has no block, so an absent block and a misplaced one are
    // both caught here.
    if (section->first_key != name) {
      faults.push_back(at(section->line) + "the section of '" + name +
                       "' does not begin with its generated block");
    }
    if (count_keys(name) > 1) faults.push_back("'" + name + "' has more than one generated block");
  }

  // The reply-word table: rows that begin with the quoted word.
  auto words = std::find_if(sections.begin(), sections.end(),
                            [](const Section& s) { return s.heading == "## Reply words"; });
  if (words == sections.end()) {
    faults.push_back("no '## Reply words' section");
    return faults;
  }
  size_t end = lines.size();
  for (auto s = words + 1; s != sections.end(); ++s) {
    if (s->heading.substr(0, 3) == "## ") {
      end = s->line - 1;
      break;
    }
  }
  for (std::string_view word : k_all_reply_words) {
    // The closing quote and bar keep a word from matching a longer one that begins with it. The
    // spacing must be exact, so a cell padded for alignment is not found.
    std::string row = "| " + quoted(word) + " |";
    bool found = false;
    for (size_t i = words->line; i < end && !found; ++i) {
      found = lines[i].text.substr(0, row.size()) == row;
    }
    if (!found)
      faults.push_back("the reply word " + quoted(word) + " has no row under '## Reply words'");
  }
  return faults;
}

}  // namespace phys
