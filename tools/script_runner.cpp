/*
 * Turns the lines of a script into calls on a ScriptGame. run_script cuts a whole text into lines
 * and run_interactive collects them from a callback; both then go through run_line, which skips a
 * line, gives it to send as a host string, or has run_directive look up its handler by name. A
 * host string may take in the lines after it, so run_line moves the caller's `next` past those it
 * used. Faults are thrown by fail as a ScriptError, which run_script lets through and
 * run_interactive reports before reading on. Results come back through the ScriptOutput, whose
 * muted flag and last_result the methods here share.
 */
#include "tools/script_runner.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "text/number_text.h"
#include "text/text_format.h"
#include "tools/script_words.h"
#include "tools/terrain_files.h"
#include "tools/update_step.h"

namespace phys {
namespace {

bool read_number(std::string_view word, double* value) {
  // The word must be used up to its last character: "12x" stops after 2 of 3 characters and is
  // refused. An empty word, which next_word gives at the end of a line, is refused too.
  if (word.empty()) return false;
  size_t used = 0;
  *value = parse_float(word, &used);
  return used == word.size();
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The end word of a line "TEXT <<WORD" that begins a host string of several lines, or empty.
std::string_view heredoc_word(std::string_view text) {
  // Comments and directives do not begin a text of several lines, even when they end in " <<WORD".
  if (text.empty() || text[0] == '#' || text[0] == '@') return {};
  // The last " <<" counts, and exactly one word must follow it: "a <<END" gives "END", while "a
  // <<" and "a << b" are ordinary one-line host strings.
  size_t here = text.rfind(" <<");
  if (here == std::string_view::npos || here + 3 >= text.size() ||
      text.find(' ', here + 3) != std::string_view::npos) {
    return {};
  }
  return text.substr(here + 3);
}

// A host handle: decimal digits of a whole number that fits 32 unsigned bits, read exactly (a
// float would round handles above 2^24).
bool read_handle(std::string_view word, uint32_t* handle) {
  // Ten digits are enough for 4294967295, and the limit keeps the sum below far from overflowing
  // 64 bits. It counts leading zeros as well.
  if (word.empty() || word.size() > 10) return false;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still be too many for the handle: 4294967296 is refused here instead of
  // wrapping to 0.
  if (value > UINT32_MAX) return false;
  *handle = static_cast<uint32_t>(value);
  return true;
}

// The unit calls below return this as their error text, so a directive that reaches one of them
// fails its line.
constexpr const char* k_no_units = "this game has no units";

}  // namespace

void ScriptOutput::result(int depth, std::string_view text) {
  // Stored before the muted test, because write_digest mutes the output and then reads the reply
  // from here. Results at greater depths leave it alone.
  if (depth == 0) last_result = text;
  if (muted) return;
  // Two blanks for each level of depth: a result at depth 2 is indented by four.
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += text;
  line += '\n';
  write_(line);
}

// Unlike a result, the text is written as it comes, with no indent or line end added; when the
// destination is neither of the two streams it is dropped.
void ScriptOutput::diagnostic(std::string_view text) {
  if (muted) return;
  if (diagnostics_ == DiagnosticsTo::stdout_stream) {
    write_(text);
  } else if (diagnostics_ == DiagnosticsTo::stderr_stream) {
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
// An empty string means success to snapshot_directive, so with this body @snapshot does nothing
// and the script goes on.
std::string ScriptGame::snapshot(const std::string&, std::string_view) { return {}; }

// The lines are views into `text`, which must stay alive for the whole run. A line end at the very
// end of the text adds no empty last line.
void ScriptRunner::run_script(std::string_view text, const std::string& name) {
  name_ = name;
  std::vector<Line> lines;
  size_t number = 1;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({text.substr(start, end - start), number++});
    start = end + 1;
  }
  size_t next = 0;
  while (next < lines.size()) {
    // `next` is advanced first, so run_line gets the index of the line after this one, where the
    // body of a text of several lines would start.
    const Line& line = lines[next++];
    run_line(line, lines, next);
  }
}

void ScriptRunner::run_interactive(const std::function<bool(std::string&)>& read_line,
                                   const std::function<void(const std::string&)>& report) {
  name_ = "<stdin>";
  size_t number = 0;
  std::string text;
  while (read_line(text)) {
    // The line, and for "TEXT <<WORD" the lines up to WORD, read before the line runs.
    std::deque<std::string> held{text};
    size_t first = ++number;
    // The word is a view into held.front(). A deque's push_back leaves its elements where they
    // are, so the view stays valid while the body lines are added; a growing vector could move the
    // string away.
    std::string_view word = heredoc_word(held.front());
    std::string body;
    // If the input ends before the word comes, the lines read so far still go to run_line, which
    // finds no end line and reports the fault.
    while (!word.empty() && read_line(body)) {
      ++number;
      held.push_back(body);
      if (body == word) break;
    }
    std::vector<Line> lines;
    for (size_t i = 0; i < held.size(); ++i) lines.push_back({held[i], first + i});
    size_t next = 1;
    try {
      run_line(lines[0], lines, next);
    } catch (const ScriptError& error) {
      report(error.message);
    }
  }
}

// The first character alone decides, so an indented '#' or '@' line is sent as a host string.
void ScriptRunner::run_line(const Line& line, const std::vector<Line>& lines, size_t& next) {
  std::string_view text = line.text;
  if (text.empty() || text[0] == '#') return;
  if (text[0] == '@') {
    run_directive(text.substr(1), line);
    return;
  }
  // "TEXT <<WORD": the host string is TEXT, a line end, then the following lines up to a line
  // that holds WORD alone, joined by line ends.
  std::string_view word = heredoc_word(text);
  if (!word.empty()) {
    // Cuts off the word and the three characters of " <<": "phys: x <<END" has 13 characters, and
    // 13 - 3 - 3 leaves the 7 of "phys: x".
    std::string host_string(text.substr(0, text.size() - word.size() - 3));
    host_string += '\n';
    bool first = true;
    for (;;) {
      // The fault names the line that began the text, and nothing has been sent by then.
      if (next >= lines.size()) fail(line, "no line " + quoted(word) + " ends the text begun here");
      const Line& body = lines[next++];
      if (body.text == word) break;
      // Line ends go between body lines only: lines a and b after TEXT give "TEXT\na\nb", and no
      // body lines give "TEXT\n". Body lines are taken literally, also when empty or starting with
      // '#' or '@'.
      if (!first) host_string += '\n';
      host_string += body.text;
      first = false;
    }
    send(host_string);
    return;
  }
  send(text);
}

void ScriptRunner::send(std::string_view host_string) {
  ++commands_run;
  float step;
  bool update = read_update_step(host_string, step);
  if (update) {
    ++updates_run;
    simulated_seconds += step;
  }
  game_.call(host_string);
  // After the call, so that the digest shows the world as this update left it.
  if (update && digests) write_digest();
}

// "N DIGEST" after the script's N-th "update": the reply of "get_world_digest", asked unseen.
void ScriptRunner::write_digest() {
  // The earlier value is put back, not false: during the leading runs of a @repeat the output is
  // already muted and has to stay so.
  bool muted = output_.muted;
  output_.muted = true;
  // Calls the game directly instead of through send, so the question is not counted in
  // commands_run.
  game_.call("phys: get_world_digest");
  output_.muted = muted;
  *digests << updates_run << ' ' << output_.last_result << '\n';
}

// The directives, by name.
const ScriptRunner::Directive ScriptRunner::k_directives[] = {
    {"terrain", &ScriptRunner::terrain_directive}, {"callback", &ScriptRunner::callback_directive},
    {"repeat", &ScriptRunner::repeat_directive},   {"unit", &ScriptRunner::unit_directive},
    {"remove", &ScriptRunner::remove_directive},   {"show", &ScriptRunner::show_directive},
    {"null", &ScriptRunner::null_directive},       {"second", &ScriptRunner::second_directive},
    {"snapshot", &ScriptRunner::snapshot_directive},
};

// "@snapshot FILE": a picture of the world, titled with the script's name and line.
void ScriptRunner::snapshot_directive(std::string_view rest, const Line& line) {
  std::string_view file = next_word(rest);
  if (file.empty() || !next_word(rest).empty()) fail(line, "usage: @snapshot FILE");
  // The file name is passed on as written, not looked up beside the script as that of a heightmap
  // is.
  std::string error = game_.snapshot(std::string(file), name_ + ":" + std::to_string(line.number));
  if (!error.empty()) fail(line, error);
}

void ScriptRunner::run_directive(std::string_view directive, const Line& line) {
  std::string_view rest = directive;
  std::string_view name = next_word(rest);
  for (const Directive& entry : k_directives) {
    if (entry.name == name) return (this->*entry.run)(rest, line);
  }
  fail(line, "unknown directive " + quoted("@" + std::string(name)));
}

void ScriptRunner::terrain_directive(std::string_view rest, const Line& line) {
  std::string_view kind = next_word(rest);
  std::vector<double> values;
  if (kind == "flat" || kind == "plane") {
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
      double value;
      if (!read_number(word, &value)) fail(line, "not a number: " + quoted(word));
      values.push_back(value);
    }
    if (kind == "flat" && values.size() == 1) {
      float height = static_cast<float>(values[0]);
      // The height is captured by value, since the game keeps the function after this directive
      // has returned.
      game_.set_terrain([height](float, float) { return height; });
      return;
    }
    if (kind == "plane" && values.size() == 3) {
      float a = static_cast<float>(values[0]), b = static_cast<float>(values[1]),
            c = static_cast<float>(values[2]);
      // With A B C of 0.5 0 10, the ground at x = 4 is 0.5 * 4 + 10 = 12 high.
      game_.set_terrain([a, b, c](float x, float y) { return a * x + b * y + c; });
      return;
    }
    fail(line, kind == "flat" ? "usage: @terrain flat HEIGHT" : "usage: @terrain plane A B C");
  }
  if (kind == "pgm") {
    std::string_view file = next_word(rest);
    std::string_view scale_word = next_word(rest);
    std::string_view cell_word = next_word(rest);
    double scale, cell = 32;
    if (file.empty() || !read_number(scale_word, &scale) ||
        (!cell_word.empty() && !read_number(cell_word, &cell))) {
      fail(line, "usage: @terrain pgm FILE SCALE [CELL]");
    }
    std::string path = file_beside_script(file);
    std::string error;
    Terrain terrain = load_pgm_terrain(path, static_cast<float>(scale), static_cast<float>(cell),
                                       &error);
    // A terrain that holds no function means that loading failed, and `error` then says why.
    if (!terrain) fail(line, error);
    game_.set_terrain(std::move(terrain));
    return;
  }
  if (kind == "noise") {
    double amplitude, seed;
    // The words are read left to right, each next_word call moving `rest` on, so the order of
    // these tests is the order of the arguments. The seed's range is checked before the cast, as
    // converting a double too large for uint32_t is undefined.
    if (!read_number(next_word(rest), &amplitude) || !read_number(next_word(rest), &seed) ||
        seed < 0 || seed > 4294967295.0) {
      fail(line, "usage: @terrain noise AMPLITUDE SEED");
    }
    game_.set_terrain(noise_terrain(static_cast<float>(amplitude), static_cast<uint32_t>(seed)));
    return;
  }
  fail(line, "unknown terrain " + quoted(kind) + " (flat, plane, pgm or noise)");
}

void ScriptRunner::callback_directive(std::string_view rest, const Line& line) {
  std::string_view handle_word = next_word(rest);
  double handle;
  if (!read_number(handle_word, &handle) || rest.empty()) {
    fail(line, "usage: @callback HANDLE HOST-STRING");
  }
  // `rest` is what follows the one blank after the handle, so blanks inside the host string are
  // kept. It is copied into a string because it is a view into the script's line.
  game_.add_callback_line(static_cast<uint32_t>(handle), std::string(rest));
}

void ScriptRunner::repeat_directive(std::string_view rest, const Line& line) {
  std::string_view count_word = next_word(rest);
  double count;
  if (!read_number(count_word, &count) || count < 1 || rest.empty()) {
    fail(line, "usage: @repeat COUNT HOST-STRING");
  }
  // A fraction is dropped: 2.5 gives 2 runs. The count is at least 1 here, so the last, printed
  // run always takes place.
  uint64_t runs = static_cast<uint64_t>(count);
  bool muted = output_.muted;
  output_.muted = true;
  // Starts at 1 to leave one run for after the loop: COUNT 3 gives two muted runs and a printed
  // one. Each goes straight to send, so it is counted and digested like a line of its own, but a
  // directive written here would be sent as plain text.
  for (uint64_t i = 1; i < runs; ++i) send(rest);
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
    // Only the first "second" switches lists; a later one is taken as a name. "first a second b
    // second" gives the lists {a} and {b, second}.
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
  // Anything left after the bone's name makes the line a usage fault.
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
      // The bone is a view into the line with no terminating zero, which %s needs, hence the copy.
      std::string name(bone);
      format_text(text, sizeof text, "bone %u %s %f %f %f %f %f %f %f", handle, name.c_str(), f[0],
                  f[1], f[2], f[3], f[4], f[5], f[6]);
    }
  } else {
    fail(line, "usage: @show unit HANDLE | @show bone HANDLE NAME");
  }
  // `text` is filled only when there is no error; fail throws, so an unfilled buffer never reaches
  // the output.
  if (!error.empty()) fail(line, error);
  output_.result(0, text);
}

// "@null": the handle 0 through the string function; its result prints like any other.
void ScriptRunner::null_directive(std::string_view rest, const Line& line) {
  if (!rest.empty()) fail(line, "usage: @null");
  // Counted here because the call does not go through send.
  ++commands_run;
  game_.call_null();
}

// "@second V": V through the hooked second native, printing "second V RESULT".
void ScriptRunner::second_directive(std::string_view rest, const Line& line) {
  uint32_t value;
  // read_handle serves for the value too, so the whole range from 0 to 4294967295 is read exactly.
  if (!read_handle(next_word(rest), &value) || !rest.empty()) fail(line, "usage: @second VALUE");
  uint32_t result = game_.call_second(value);
  char text[64];
  format_text(text, sizeof text, "second %u %u", value, result);
  output_.result(0, text);
}

void ScriptRunner::fail(const Line& line, std::string_view message) const {
  throw ScriptError{name_ + ":" + std::to_string(line.number) + ": " + std::string(message)};
}

std::string ScriptRunner::file_beside_script(std::string_view file) const {
  std::string path(file);
  if (path.empty() || path[0] == '/') return path;
  // With the script "maps/a.txt", "h.pgm" becomes "maps/h.pgm". A script name without a slash,
  // such as the "<stdin>" of an interactive run, leaves the path as given.
  size_t slash = name_.rfind('/');
  if (slash == std::string::npos) return path;
  return name_.substr(0, slash + 1) + path;
}

}  // namespace phys
