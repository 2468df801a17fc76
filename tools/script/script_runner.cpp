/*
 * Runs a script of host strings and @ directives against a ScriptGame and turns the replies into
 * printed results, counts and notices. Text is cut into lines that keep their file and number;
 * run_lines walks them, and run_line hands each to a directive or, through send, to the game.
 * Results come back through the on_result hook that the runner sets on its ScriptOutput, so
 * current_ and output_.line must be set before the game is called. A script fault is thrown as
 * ScriptError by fail and ends the run, or in interactive mode just the entry being run. Notices
 * are held one at a time to fold repeats, so the last one needs flush_notices.
 */
#include "tools/script/script_runner.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "protocol/reply_words.h"
#include "text/number_text.h"
#include "text/text_format.h"
#include "tools/script/command_lint.h"
#include "tools/script/file_text.h"
#include "tools/script/mesh_lint.h"
#include "tools/script/refusals.h"
#include "tools/script/script_words.h"
#include "tools/script/terrain_files.h"
#include "tools/script/update_step.h"

namespace phys {
namespace {

// The substr stops at the end of a shorter text, so a text shorter than the prefix compares
// unequal and is never read past its end.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A finite number, the whole word read.
bool read_number(std::string_view word, double* value) {
  // Refused first because a count of 0 characters used would equal the empty word's size in the
  // test below.
  if (word.empty()) return false;
  size_t used = 0;
  *value = parse_float(word, &used);
  // A word such as "12x" is refused because the number ends before the word does. The value may
  // already have been written by then, so callers must not use it after false.
  return used == word.size() && std::isfinite(*value);
}

bool read_positive(std::string_view word, double* value) {
  return read_number(word, value) && *value > 0;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The end word of a host-string line "TEXT <<WORD" that begins a host string of several lines, or
// empty.
std::string_view heredoc_word(std::string_view text) {
  // The last " <<" counts and its word must reach the end of the text: "a <<END" gives "END",
  // while "a << b" and a bare "a <<" give nothing. The result is a view into the text and lives
  // only as long as it.
  size_t here = text.rfind(" <<");
  if (here == std::string_view::npos || here + 3 >= text.size() ||
      text.find(' ', here + 3) != std::string_view::npos) {
    return {};
  }
  return text.substr(here + 3);
}

// A whole number of decimal digits from `low` to `high`, read exactly (a float would round
// handles above 2^24).
bool read_whole(std::string_view word, uint64_t low, uint64_t high, uint64_t* value) {
  // Nineteen digits, at most 9999999999999999999, stay below 2^64, so the sum below cannot
  // overflow. Leading zeros count towards the nineteen.
  if (word.empty() || word.size() > 19) return false;
  uint64_t read = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    read = read * 10 + static_cast<uint64_t>(c - '0');
  }
  if (read < low || read > high) return false;
  *value = read;
  return true;
}

// A host handle: a whole number that fits 32 unsigned bits.
bool read_handle(std::string_view word, uint32_t* handle) {
  uint64_t value;
  if (!read_whole(word, 0, UINT32_MAX, &value)) return false;
  *handle = static_cast<uint32_t>(value);
  return true;
}

// Runs of a @repeat, at most.
constexpr uint64_t k_repeat_max = 1000000000;

// "@repeat N" alone opens a block that "@end" closes.
bool opens_block(std::string_view directive) {
  // The count is skipped unread, so "@repeat x" and a bare "@repeat" also open a block and
  // run_directive then refuses the count. A third word, as in "@repeat 3 TEXT", makes it the
  // one-line form.
  std::string_view rest = directive;
  if (next_word(rest) != "repeat") return false;
  next_word(rest);
  return next_word(rest).empty();
}

bool is_end(std::string_view directive) {
  std::string_view rest = directive;
  // Words after "end" are ignored, so the line still closes its block.
  return next_word(rest) == "end";
}

// The default unit methods return this as their reason; since it is not empty, the directive that
// called them fails with it.
constexpr const char* k_no_units = "this game has no units";

// The first line of a host string, for messages.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

void ScriptOutput::write_lines(std::string_view text, size_t line) {
  if (!echo) return write_(text);
  std::string prefixed;
  std::string prefix = std::to_string(line) + ": ";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    prefixed += prefix;
    prefixed += text.substr(start, end - start);
    start = end;
  }
  write_(prefixed);
}

void ScriptOutput::result(int depth, std::string_view command, std::string_view text) {
  // Only depth 0 is kept, so the results of callbacks do not replace the reply of the call that
  // set them off. write_digest reads its answer from here.
  if (depth == 0) last_result = text;
  // Called before the test of muted, so muted runs of a @repeat still have their updates and
  // refusals counted.
  size_t from = on_result ? on_result(depth, command, text) : line;
  if (muted) return;
  std::string out(static_cast<size_t>(depth) * 2, ' ');
  out += text;
  out += '\n';
  write_lines(out, from);
}

void ScriptOutput::script_line(std::string_view text) {
  if (muted) return;
  std::string out(text);
  out += '\n';
  write_lines(out, line);
}

void ScriptOutput::diagnostic(std::string_view text) {
  if (muted) return;
  if (diagnostics_ == DiagnosticsTo::stdout_stream) {
    write_lines(text, line);
  } else if (diagnostics_ == DiagnosticsTo::stderr_stream) {
    // Goes out as it came, without the echo prefix that write_lines adds.
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

std::string ScriptGame::add_unit(uint32_t, float, float, const std::vector<std::string>&,
                                 const std::vector<std::string>&) {
  return k_no_units;
}
std::string ScriptGame::remove_unit(uint32_t) { return k_no_units; }
std::string ScriptGame::unit_position(uint32_t, float*, float*) { return k_no_units; }
std::string ScriptGame::bone_transform(uint32_t, std::string_view, float (&)[7]) {
  return k_no_units;
}
std::string ScriptGame::add_callback_function(uint32_t, std::function<void()>) {
  return "this game runs no callback functions";
}
// The empty text means success, so @snapshot passes without effect in a game that draws nothing.
std::string ScriptGame::snapshot(const std::string&, std::string_view) { return {}; }
std::string ScriptGame::read_file(const std::string& path, std::string* text) {
  return read_file_text(path, text);
}

ScriptRunner::ScriptRunner(ScriptGame& game, ScriptOutput& output)
    : notice([](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }),
      game_(game),
      output_(output) {
  // Both hooks capture this, which ties them to the runner's lifetime. The place answered is empty
  // until a first file is added, since current_ would have no file to name.
  output_.on_result = [this](int depth, std::string_view command, std::string_view result) {
    return take_result(depth, command, result);
  };
  output_.where = [this] { return files_.empty() ? std::string() : where(current_); };
}

ScriptRunner::~ScriptRunner() {
  // The output is only referenced and can outlive the runner; a hook left behind would call into a
  // destroyed object.
  output_.on_result = nullptr;
  output_.where = nullptr;
}

size_t ScriptRunner::add_file(std::string name, std::string text) {
  // Cuts the text into views of the copy stored in the file, so the text is stored first and must
  // not change afterwards. Callers run lines by reference while an @include adds more files, so
  // files_ has to keep its elements in place as it grows.
  ScriptFile& file = files_.emplace_back();
  file.name = std::move(name);
  file.text = lf_text(text);
  size_t index = files_.size() - 1;
  std::string_view all = file.text;
  size_t number = 1;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    file.lines.push_back({all.substr(start, end - start), {index, number++}});
    // A line end that closes the text makes no extra line: "a\n" is one line and "a\n\nb" is
    // three, the second blank.
    start = end + 1;
  }
  return index;
}

void ScriptRunner::run_script(std::string_view text, const std::string& name) {
  size_t file = add_file(name, std::string(text));
  // The stack starts with the script's own path, normalized as include_directive normalizes its
  // keys, so a script that includes itself is caught.
  include_stack_ = {std::filesystem::path(name).lexically_normal().generic_string()};
  try {
    run_lines(files_[file].lines, 0, files_[file].lines.size());
  } catch (const ScriptError&) {
    // The held notice goes out before the error travels on, so it is not lost and comes ahead of
    // the fault's message.
    flush_notices();
    throw;
  }
  flush_notices();
}

void ScriptRunner::run_replay(std::string_view text, const std::string& name) {
  ParsedJournal journal;
  std::string error;
  if (!parse_journal(text, journal, &error)) throw ScriptError{name + ":" + error};
  std::unique_ptr<ReplaySource> replay = game_.begin_replay(journal, &error);
  if (!replay) throw ScriptError{name + ": " + error};
  if (journal.cut_short) {
    notice(name + ": the journal was cut short: replaying it up to update " +
           std::to_string(journal.last_update) + "\n");
  }
  // A file without text, added so that where() can name the journal; the commands and their line
  // numbers come from the replay source.
  size_t file = add_file(name, {});
  include_stack_ = {};
  // Lets write_digest pause the source. It is reset after the loop because the source dies with
  // this function.
  replay_ = replay.get();
  std::string host_string;
  size_t line = 0;
  while (replay->next_command(host_string, line)) {
    current_ = {file, line};
    output_.line = line;
    send(host_string);
    // Asked after every command, so the replay stops at the first fault; it is thrown only once
    // replay_ has been cleared.
    if (!replay->fault().empty()) break;
  }
  replay_ = nullptr;
  if (std::string fault = replay->fault(); !fault.empty()) throw ScriptError{name + ":" + fault};
}

void ScriptRunner::at_line(size_t file, size_t number) {
  current_ = {file, number};
  output_.line = number;
}

std::string ScriptRunner::send_line(std::string_view host_string) {
  send(host_string);
  // take_result stored this while the game ran the call. It keeps results of every depth, so this
  // is the last one reported, which may be a callback's.
  return last_reply_;
}

void ScriptRunner::run_text(std::string_view text) {
  // The text is the only line there is, so a "<<WORD" or a block opened in it finds no line to
  // close it and fails. It runs at current_, the place that at_line sets.
  std::vector<Line> lines{{text, current_}};
  size_t next = 0;
  run_line(lines, next, lines.size());
}

std::string ScriptRunner::path_beside(std::string_view file) const {
  return file_beside_script(file, {{}, current_});
}

void ScriptRunner::run_interactive(const std::function<bool(std::string&)>& read_line,
                                   const std::function<void(const std::string&)>& report) {
  // The lines below are given file index 0, so this must be the first file the runner holds.
  files_.push_back({"<stdin>", {}, {}});
  include_stack_ = {};
  size_t number = 0;
  std::string text;
  while (read_line(text)) {
    // The line, and for "TEXT <<WORD" the lines up to WORD or for "@repeat N" those up to its
    // "@end", read before the line runs.
    std::deque<std::string> held{lf_text(text)};
    size_t first = ++number;
    std::string_view lead = unindented(held.front());
    // Comments and directives cannot begin a heredoc, so a "<<WORD" at the end of one reads no
    // further lines.
    std::string_view word = lead.empty() || lead[0] == '#' || lead[0] == '@'
                                ? std::string_view()
                                : heredoc_word(held.front());
    int blocks = !lead.empty() && lead[0] == '@' && opens_block(lead.substr(1)) ? 1 : 0;
    std::string body;
    // Tests what is still open before reading, so a complete entry does not wait for another line.
    // If the input ends early, the lines held so far run and run_lines reports the missing end.
    while ((!word.empty() || blocks > 0) && read_line(body)) {
      ++number;
      // A deque leaves its strings where they are when it grows at the end, so word and lead,
      // views into earlier lines, stay valid here.
      held.push_back(lf_text(body));
      if (!word.empty()) {
        // Inside a heredoc: only its end word counts.
        if (held.back() == word) word = {};
        // Outside a block the end word completes the entry; inside one, reading goes on until the
        // "@end" that brings blocks back to 0.
        if (blocks == 0 && word.empty()) break;
        continue;
      }
      std::string_view inner = unindented(held.back());
      if (!inner.empty() && inner[0] == '@') {
        if (opens_block(inner.substr(1))) ++blocks;
        if (is_end(inner.substr(1))) --blocks;
      } else if (!inner.empty() && inner[0] != '#') {
        word = heredoc_word(held.back());
      }
    }
    std::vector<Line> lines;
    for (size_t i = 0; i < held.size(); ++i) lines.push_back({held[i], {0, first + i}});
    try {
      run_lines(lines, 0, lines.size());
      flush_notices();
    } catch (const ScriptError& error) {
      flush_notices();
      // The error ends this entry alone. The loop goes on with the next one, and whatever the
      // earlier lines did to the game stands.
      report(error.message);
    }
  }
}

void ScriptRunner::count_line(const Line& line) {
  // Counts each run of a line, blank lines and comments included, over the runner's whole life.
  // With a limit of 3 the fourth line fails.
  if (++lines_run_ > line_limit) {
    fail(line, "the run stops after " + std::to_string(line_limit) + " script lines");
  }
}

void ScriptRunner::run_lines(const std::vector<Line>& lines, size_t begin, size_t end) {
  size_t next = begin;
  while (next < end) run_line(lines, next, end);
}

void ScriptRunner::run_line(const std::vector<Line>& lines, size_t& next, size_t end) {
  // From here on next is one past this line. heredoc_text and run_directive rely on that when they
  // take lines[next - 1] as the line being run.
  const Line& line = lines[next++];
  count_line(line);
  // Blank lines are skipped, and comments and directives may be indented.
  std::string_view lead = unindented(line.text);
  if (lead.empty() || lead[0] == '#') return;
  current_ = line.place;
  output_.line = line.place.number;
  if (lead[0] == '@') return run_directive(lead.substr(1), lines, next, end);
  // The host string keeps its indentation; the unindented view only decides what kind of line this
  // is.
  std::string_view text = line.text;
  // "TEXT <<WORD": the host string is TEXT, a line end, then the following lines up to a line
  // that holds WORD alone, joined by line ends.
  std::string_view word = heredoc_word(text);
  if (!word.empty()) {
    // The index of the first text line, so that mesh warnings can name the script line they are
    // about.
    size_t body = next;
    std::string host_string = heredoc_text(text, word, lines, next, end);
    if (starts_with(host_string, k_load_trimesh) && body < next) {
      lint_mesh(std::string_view(host_string).substr(k_load_trimesh.size() + 1), line.place.file,
                lines[body].place.number);
    }
    send(host_string);
    return;
  }
  send(text);
}

std::string ScriptRunner::heredoc_text(std::string_view text, std::string_view word,
                                       const std::vector<Line>& lines, size_t& next, size_t end) {
  const Line& line = lines[next - 1];
  // Cuts off the word and the three characters " <<": "TEXT <<END" has 10, less 3 and 3, which
  // leaves "TEXT".
  std::string host_string(text.substr(0, text.size() - word.size() - 3));
  host_string += '\n';
  bool first = true;
  for (;;) {
    // Here end is that of the enclosing block or file, so a heredoc inside a @repeat cannot run on
    // past the block's @end.
    if (next >= end) fail(line, "no line " + in_quotes(word) + " ends the text begun here");
    const Line& body = lines[next++];
    // The whole line must equal the word; an indented end word is taken as text.
    if (body.text == word) break;
    // Line ends go between the text lines, so none follows the last one, and an empty body sends
    // just the text and its line end.
    if (!first) host_string += '\n';
    host_string += body.text;
    first = false;
  }
  return host_string;
}

// The line after the "@end" that closes the block whose first line is `begin`; heredoc texts
// inside are skipped, and blocks may be nested.
size_t ScriptRunner::block_end(const std::vector<Line>& lines, size_t begin, size_t end) const {
  int depth = 1;
  for (size_t i = begin; i < end; ++i) {
    std::string_view lead = unindented(lines[i].text);
    if (lead.empty() || lead[0] == '#') continue;
    if (lead[0] != '@') {
      // Skips to the end word, so an "@end" or "@repeat" within the text is not taken for a
      // directive. The i of the outer loop then steps past the end word.
      std::string_view word = heredoc_word(lines[i].text);
      while (!word.empty() && i + 1 < end && lines[i + 1].text != word) ++i;
      if (!word.empty()) ++i;
      continue;
    }
    if (opens_block(lead.substr(1))) ++depth;
    // The caller runs the block up to this value less 1, leaving out the "@end". It is at least 1,
    // so 0 is free to mean that no line closes the block.
    if (is_end(lead.substr(1)) && --depth == 0) return i + 1;
  }
  return 0;
}

void ScriptRunner::send(std::string_view host_string) {
  // Linted before the call, so a warning about a command comes ahead of the notice of its refusal.
  lint_command(host_string, current_);
  ++commands_run;
  float step;
  bool update = read_update_step(host_string, step);
  game_.call(host_string);
  // Asked after the call, so the digest shows the world as the update left it.
  if (update && digests) write_digest();
}

// "N DIGEST" after the script's N-th "update" (refused ones counted too): the reply of
// "get_world_digest", asked unseen.
void ScriptRunner::write_digest() {
  ++digested_updates_;
  // The old state is put back afterwards, so an update within the muted runs of a @repeat stays
  // muted.
  bool muted = output_.muted;
  output_.muted = true;
  // Makes take_result return at once, which keeps this question out of the counts and leaves
  // last_reply_ with the script's own reply.
  asking_digest_ = true;
  if (replay_) replay_->pause(true);
  game_.call("phys: get_world_digest");
  if (replay_) replay_->pause(false);
  asking_digest_ = false;
  output_.muted = muted;
  *digests << digested_updates_ << ' ' << output_.last_result << '\n';
}

// Runs inside ScriptOutput::result for every reply. It does the counting and the reporting of
// refusals, and returns the line number that echo prints before the result.
size_t ScriptRunner::take_result(int depth, std::string_view command, std::string_view result) {
  Place place = current_;
  // The digest the runner asks for itself is no command of the script's: not counted, not named.
  if (asking_digest_) return place.number;
  last_reply_ = result;
  if (depth > 0) {
    // A command that a callback sent: the line of the @callback directive that added it.
    for (const CallbackLine& callback : callback_lines_) {
      // Only the text ties a nested result to its directive; the first match is taken, and without
      // one the line now running is named.
      if (callback.text == command) {
        place = callback.place;
        break;
      }
    }
  } else if (float step; read_update_step(command, step) && result == k_reply_ok) {
    // Unlike digested_updates_, this counts only updates answered with k_reply_ok, and none sent
    // by callbacks. A step of 0.5 sent four times adds 2 seconds.
    ++updates_run;
    simulated_seconds += step;
  }
  if (is_refusal(command, result)) {
    ++refusals;
    notify(where(place) + ": " + std::string(first_line(command)) + " -> " + std::string(result) +
           "\n");
    // Given once in the runner's life, as many commands in a row can fail for this same reason.
    if (result == k_reply_no_world && !hinted_init_) {
      hinted_init_ = true;
      notify(where(place) +
             ": hint: there is no world yet: send \"phys: init\" first; the commands that need "
             "it reply \"no world\" until then\n");
    }
  }
  return place.number;
}

void ScriptRunner::lint_mesh(std::string_view mesh_text, size_t file, size_t first_number) {
  for (const MeshWarning& warning : lint_mesh_text(mesh_text)) {
    warn({file, first_number + warning.line}, warning.message);
  }
}

void ScriptRunner::lint_command(std::string_view host_string, const Place& place) {
  for (const std::string& message : lint_host_string(host_string)) warn(place, message);
}

void ScriptRunner::warn(const Place& place, std::string_view message) {
  ++warnings;
  notify(where(place) + ": warning: " + std::string(message) + "\n");
}

void ScriptRunner::notify(std::string line) {
  // The note hook hears every line as it comes, repeats included; only the notice output is
  // folded.
  if (note) note(line);
  // The line includes its place, so only repeats from the same script line fold, as in a @repeat.
  // A different line first sends out the held one, which keeps the order.
  if (held_count_ > 0 && line == held_notice_) {
    ++held_count_;
    return;
  }
  flush_notices();
  held_notice_ = std::move(line);
  held_count_ = 1;
}

void ScriptRunner::flush_notices() {
  if (held_count_ == 0) return;
  if (held_count_ > 1) {
    // Takes off the line end so that the count stands before it: "a:3: x" sent three times gives
    // "a:3: x (3 times in a row)". Every line passed to notify must therefore end with a line end.
    held_notice_.pop_back();
    held_notice_ += " (" + std::to_string(held_count_) + " times in a row)\n";
  }
  held_count_ = 0;
  notice(held_notice_);
}

// The directives, by name.
const ScriptRunner::Directive ScriptRunner::k_directives[] = {
    {"terrain", &ScriptRunner::terrain_directive},
    {"callback", &ScriptRunner::callback_directive},
    {"repeat", &ScriptRunner::repeat_directive},
    {"unit", &ScriptRunner::unit_directive},
    {"remove", &ScriptRunner::remove_directive},
    {"show", &ScriptRunner::show_directive},
    {"null", &ScriptRunner::null_directive},
    {"second", &ScriptRunner::second_directive},
    {"snapshot", &ScriptRunner::snapshot_directive},
    {"include", &ScriptRunner::include_directive},
    {"mesh", &ScriptRunner::mesh_directive},
    {"end", &ScriptRunner::end_directive},
};

void ScriptRunner::run_directive(std::string_view directive, const std::vector<Line>& lines,
                                 size_t& next, size_t end) {
  const Line& line = lines[next - 1];
  // Tested before the table because the name "repeat" is there too, for the form with the host
  // string on the same line.
  if (opens_block(directive)) {
    // "@repeat N" ... "@end": every run of the block prints.
    std::string_view rest = directive;
    next_word(rest);
    uint64_t runs;
    if (!read_whole(next_word(rest), 1, k_repeat_max, &runs)) {
      fail(line,
           "usage: @repeat COUNT [HOST-STRING], COUNT from 1 to " + std::to_string(k_repeat_max));
    }
    size_t after = block_end(lines, next, end);
    if (after == 0) fail(line, "no @end closes the @repeat begun here");
    for (uint64_t run = 0; run < runs; ++run) {
      // Every run costs a line of its own, so even an empty block reaches the limit. Three runs of
      // a two-line block count 1 + 3 * (1 + 2) = 10 lines.
      count_line(line);
      run_lines(lines, next, after - 1);
    }
    // run_lines works on its own copy of the index, so next stays at the block's start for every
    // run and skips the block only here.
    next = after;
    return;
  }
  std::string_view rest = directive;
  std::string_view name = next_word(rest);
  for (const Directive& entry : k_directives) {
    if (entry.name == name) return (this->*entry.run)(rest, line);
  }
  fail(line, "unknown directive " + in_quotes("@" + std::string(name)));
}

// "@snapshot FILE": a picture of the world, titled with the script's name and line.
void ScriptRunner::snapshot_directive(std::string_view rest, const Line& line) {
  std::string_view file = next_word(rest);
  if (file.empty() || !next_word(rest).empty()) fail(line, "usage: @snapshot FILE");
  std::string error = game_.snapshot(std::string(file), where(line.place));
  if (!error.empty()) fail(line, error);
}

void ScriptRunner::terrain_directive(std::string_view rest, const Line& line) {
  std::string_view kind = next_word(rest);
  std::vector<double> values;
  if (kind == "flat" || kind == "plane") {
    // All the numbers are read first and their count is judged after, so a bad number is named
    // itself while a wrong count gets the usage line.
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
      double value;
      if (!read_number(word, &value)) fail(line, "not a finite number: " + in_quotes(word));
      values.push_back(value);
    }
    if (kind == "flat" && values.size() == 1) {
      float height = static_cast<float>(values[0]);
      game_.set_terrain([height](float, float) { return height; });
      return;
    }
    if (kind == "plane" && values.size() == 3) {
      float a = static_cast<float>(values[0]), b = static_cast<float>(values[1]),
            c = static_cast<float>(values[2]);
      // Captured by value, since the function is used after this directive has returned. "plane
      // 0.5 0 10" gives 0.5 * 4 + 10 = 12 at x = 4.
      game_.set_terrain([a, b, c](float x, float y) { return a * x + b * y + c; });
      return;
    }
    fail(line, kind == "flat" ? "usage: @terrain flat HEIGHT" : "usage: @terrain plane A B C");
  }
  if (kind == "pgm") {
    std::string_view file = next_word(rest);
    std::string_view scale_word = next_word(rest);
    std::string_view cell_word = next_word(rest);
    // CELL stays 32 when it is left out. SCALE cannot be left out, as read_positive refuses an
    // empty word.
    double scale, cell = 32;
    if (file.empty() || !read_positive(scale_word, &scale) ||
        (!cell_word.empty() && !read_positive(cell_word, &cell)) || !next_word(rest).empty()) {
      fail(line, "usage: @terrain pgm FILE SCALE [CELL], SCALE and CELL positive and finite");
    }
    std::string path = file_beside_script(file, line);
    std::string bytes = read_named_file(path, line);
    std::string error;
    Terrain terrain =
        load_pgm_terrain(bytes, path, static_cast<float>(scale), static_cast<float>(cell), &error);
    if (!terrain) fail(line, error);
    game_.set_terrain(std::move(terrain));
    return;
  }
  if (kind == "noise") {
    double amplitude;
    // The tests run from left to right and each next_word moves rest on, so their order is the
    // order of the words on the line.
    uint32_t seed;
    // The amplitude is a 32-bit real, as the game's heights are: one beyond its range is refused.
    if (!read_number(next_word(rest), &amplitude) || !read_handle(next_word(rest), &seed) ||
        !next_word(rest).empty() || !std::isfinite(static_cast<float>(amplitude))) {
      fail(line,
           "usage: @terrain noise AMPLITUDE SEED, AMPLITUDE from -3.4e38 to 3.4e38, SEED from 0 "
           "to 4294967295");
    }
    game_.set_terrain(noise_terrain(static_cast<float>(amplitude), seed));
    return;
  }
  fail(line, "unknown terrain " + in_quotes(kind) + " (flat, plane, pgm or noise)");
}

void ScriptRunner::callback_directive(std::string_view rest, const Line& line) {
  uint32_t handle;
  if (!read_handle(next_word(rest), &handle) || rest.empty()) {
    fail(line, "usage: @callback HANDLE HOST-STRING, HANDLE from 0 to 4294967295");
  }
  lint_command(rest, line.place);
  // The text and place are kept so that take_result can trace a result back to this line when the
  // callback runs later. The text must be the same as the one given to the game, as it is found by
  // comparing.
  callback_lines_.push_back({std::string(rest), line.place});
  game_.add_callback_line(handle, std::string(rest));
}

// "@repeat N HOST-STRING": only the last run prints.
void ScriptRunner::repeat_directive(std::string_view rest, const Line& line) {
  uint64_t runs;
  if (!read_whole(next_word(rest), 1, k_repeat_max, &runs) || rest.empty()) {
    fail(line,
         "usage: @repeat COUNT [HOST-STRING], COUNT from 1 to " + std::to_string(k_repeat_max));
  }
  bool muted = output_.muted;
  output_.muted = true;
  // Starts at 1 because the last run is sent below. run_line has counted the line once already, so
  // N runs cost N lines.
  for (uint64_t i = 1; i < runs; ++i) {
    count_line(line);
    send(rest);
  }
  // Restores the earlier state rather than false, so the last run stays silent if the output was
  // muted already.
  output_.muted = muted;
  send(rest);
}

// "@unit H X Y first NAME... [second NAME...]"
void ScriptRunner::unit_directive(std::string_view rest, const Line& line) {
  constexpr const char* usage = "usage: @unit HANDLE X Y first NAME... [second NAME...]";
  uint32_t handle;
  double x, y;
  if (!read_handle(next_word(rest), &handle) || !read_number(next_word(rest), &x) ||
      !read_number(next_word(rest), &y) || next_word(rest) != "first") {
    fail(line, usage);
  }
  std::vector<std::string> first, second;
  std::vector<std::string>* names = &first;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    // Only the first "second" switches tables; after it the word is taken as a bone's name.
    if (word == "second" && names == &first) {
      names = &second;
    } else {
      names->emplace_back(word);
    }
  }
  std::string error =
      game_.add_unit(handle, static_cast<float>(x), static_cast<float>(y), first, second);
  if (!error.empty()) fail(line, error);
}

// "@remove unit H"
void ScriptRunner::remove_directive(std::string_view rest, const Line& line) {
  uint32_t handle;
  if (next_word(rest) != "unit" || !read_handle(next_word(rest), &handle) || !rest.empty()) {
    fail(line, "usage: @remove unit HANDLE");
  }
  std::string error = game_.remove_unit(handle);
  if (!error.empty()) fail(line, error);
}

// "@show unit H" and "@show bone H NAME": the unit's game position, a bone's transform.
void ScriptRunner::show_directive(std::string_view rest, const Line& line) {
  std::string_view kind = next_word(rest);
  uint32_t handle = 0;
  bool has_handle = read_handle(next_word(rest), &handle);
  std::string_view bone = next_word(rest);
  // Nothing may be left after the third word; together with bone being empty or not, this decides
  // which form was meant.
  has_handle = has_handle && rest.empty();
  char text[k_show_text_size];
  std::string error;
  if (kind == "unit" && has_handle && bone.empty()) {
    float x, y;
    error = game_.unit_position(handle, &x, &y);
    if (error.empty()) format_text(text, sizeof text, "unit %u %f %f", handle, x, y);
  } else if (kind == "bone" && has_handle && !bone.empty()) {
    float f[7];
    error = game_.bone_transform(handle, bone, f);
    if (error.empty()) {
      // The bone is a view without an end mark, so it is copied to get the C string that %s needs.
      std::string name(bone);
      format_text(text, sizeof text, "bone %u %s %f %f %f %f %f %f %f", handle, name.c_str(), f[0],
                  f[1], f[2], f[3], f[4], f[5], f[6]);
    }
  } else {
    fail(line, "usage: @show unit HANDLE | @show bone HANDLE NAME");
  }
  if (!error.empty()) fail(line, error);
  // Goes out at depth 0 with an empty command, so it is echoed and stored in last_result like a
  // reply. The text is filled whenever this is reached, since an error has thrown above.
  output_.result(0, {}, text);
}

// "@null": the handle 0 through the string function; its result prints like any other.
void ScriptRunner::null_directive(std::string_view rest, const Line& line) {
  if (!rest.empty()) fail(line, "usage: @null");
  // Counted by hand because this call does not pass through send; it is not linted and writes no
  // digest.
  ++commands_run;
  game_.call_null();
}

// "@second V": V through the hooked second native, printing "second V RESULT".
void ScriptRunner::second_directive(std::string_view rest, const Line& line) {
  uint32_t value;
  if (!read_handle(next_word(rest), &value) || !rest.empty()) fail(line, "usage: @second VALUE");
  uint32_t result = game_.call_second(value);
  // The longest text, with two values of ten digits, takes 28 characters and its end mark, so 64
  // is enough.
  char text[64];
  format_text(text, sizeof text, "second %u %u", value, result);
  output_.result(0, {}, text);
}

// "@include FILE": the file's lines run here, as if they stood in this script.
void ScriptRunner::include_directive(std::string_view rest, const Line& line) {
  std::string_view file = next_word(rest);
  if (file.empty() || !next_word(rest).empty()) fail(line, "usage: @include FILE");
  std::string path = file_beside_script(file, line);
  std::string key = std::filesystem::path(path).lexically_normal().generic_string();
  // The stack holds every file now open, so a loop through others (A includes B, B includes A) is
  // caught as well. Including a file again after it has finished is allowed.
  for (const std::string& open : include_stack_) {
    if (open == key) fail(line, path + " includes itself");
  }
  // The stack of a script run holds the script itself, so k_include_depth includes may be open
  // below it and the next one fails.
  if (include_stack_.size() > k_include_depth) {
    fail(line, "includes nested deeper than " + std::to_string(k_include_depth));
  }
  size_t index = load_file(path, line);
  include_stack_.push_back(key);
  run_lines(files_[index].lines, 0, files_[index].lines.size());
  include_stack_.pop_back();
}

// "@mesh FILE.obj": "load_trimesh" with the file's text, as a heredoc of its lines would send it.
void ScriptRunner::mesh_directive(std::string_view rest, const Line& line) {
  std::string_view file = next_word(rest);
  if (file.empty() || !next_word(rest).empty()) fail(line, "usage: @mesh FILE.obj");
  std::string path = file_beside_script(file, line);
  size_t index = load_file(path, line);
  std::string_view text = files_[index].text;
  // A heredoc leaves no line end after its last line, so one is taken off here to send the same
  // string.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Uses the mesh file's own index and counts from 1, so warnings name lines of that file and not
  // of the script.
  lint_mesh(text, index, 1);
  send(std::string(k_load_trimesh) + "\n" + std::string(text));
}

void ScriptRunner::end_directive(std::string_view, const Line& line) {
  // run_directive steps over the "@end" of each block it runs, so only one without a block gets
  // here.
  fail(line, "@end without its @repeat COUNT");
}

std::string ScriptRunner::where(const Place& place) const {
  return files_[place.file].name + ":" + std::to_string(place.number);
}

void ScriptRunner::fail(const Line& line, std::string_view message) const {
  // Always throws. Callers rely on this and go on to use values that a failed read has left unset.
  throw ScriptError{where(line.place) + ": " + std::string(message)};
}

// A path named in a script file: as written when absolute, else beside that file.
std::string ScriptRunner::file_beside_script(std::string_view file, const Line& line) const {
  std::string path(file);
  const std::string& name = files_[line.place.file].name;
  // Absolute as the running system reads paths (a drive letter under Windows, for phys_host).
  if (path.empty() || path[0] == '/' || std::filesystem::path(path).is_absolute() ||
      name == "<stdin>")
    return path;
  // With the script "maps/a/run.txt", the name "../m.obj" becomes "maps/a/../m.obj" and then
  // "maps/m.obj". A script named without a folder leaves the path as written.
  size_t slash = name.find_last_of("/\\");
  if (slash == std::string::npos) return path;
  return std::filesystem::path(name.substr(0, slash + 1) + path)
      .lexically_normal()
      .generic_string();
}

std::string ScriptRunner::read_named_file(const std::string& path, const Line& line) {
  std::string text;
  std::string reason = game_.read_file(path, &text);
  if (!reason.empty()) fail(line, "cannot open " + path + ": " + reason);
  return text;
}

// A file that the script names, read once however often it is named.
size_t ScriptRunner::load_file(const std::string& path, const Line& line) {
  // Normalized, so "a/../b" and "b" share one entry. The index returned stays good because files
  // are only ever added.
  std::string key = std::filesystem::path(path).lexically_normal().generic_string();
  auto known = file_by_path_.find(key);
  if (known != file_by_path_.end()) return known->second;
  size_t index = add_file(path, read_named_file(path, line));
  file_by_path_.emplace(key, index);
  return index;
}

}  // namespace phys
