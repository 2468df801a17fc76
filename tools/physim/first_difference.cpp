/*
 * Compares two recordings line by line and words the first place where they part. Both texts are
 * cut into lines, and one text that opens with an update line is enough to have both read as state
 * recordings; otherwise their lines are compared as digests. State lines are grouped into updates,
 * which are paired by position, and the first unequal pair is broken down into objects and fields.
 * The lines, words and fields are views into the caller's texts, so both texts must stay alive
 * during the call.
 */
#include "tools/physim/first_difference.h"

#include <cstddef>
#include <vector>

namespace phys {
namespace {

// The most objects of the first differing update that are named, then how many more differ.
constexpr size_t k_objects_named = 12;

// Empty lines are dropped and a carriage return at a line's end is cut, so recordings that differ
// only in their line endings compare as equal.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    // A last line without a line feed has to leave the loop here: npos + 1 wraps to 0, so nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The first blank-separated word of the line and what follows it.
std::string_view word(std::string_view line, size_t index) {
  // Each round drops one word and its blank. An index past the last word gives an empty view, and
  // so does the place between two blanks in a row.
  for (;;) {
    size_t end = line.find(' ');
    if (index == 0) return line.substr(0, end);
    if (end == std::string_view::npos) return {};
    line.remove_prefix(end + 1);
    --index;
  }
}

// One update of a state recording: its number and its object lines.
struct Update {
  std::string_view number;
  std::vector<std::string_view> objects;
};

// Lines before the first update line belong to no update and are dropped, so a text without such a
// line gives an empty list.
std::vector<Update> updates_of(const std::vector<std::string_view>& lines) {
  std::vector<Update> updates;
  for (std::string_view line : lines) {
    if (word(line, 0) == "update") {
      updates.push_back({word(line, 1), {}});
    } else if (!updates.empty()) {
      updates.back().objects.push_back(line);
    }
  }
  return updates;
}

// "KIND KEY" of an object line.
std::string_view object_name(std::string_view line) {
  size_t first = line.find(' ');
  if (first == std::string_view::npos) return line;
  size_t second = line.find(' ', first + 1);
  return line.substr(0, second);
}

// Words 0 and 1 are the object's name, so the fields start at word 2; the first empty word ends
// the list.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t i = 2;; ++i) {
    std::string_view field = word(line, i);
    if (field.empty()) break;
    fields.push_back(field);
  }
  return fields;
}

std::string_view field_name(std::string_view field) { return field.substr(0, field.find('=')); }
std::string_view field_value(std::string_view field) {
  size_t at = field.find('=');
  return at == std::string_view::npos ? std::string_view() : field.substr(at + 1);
}

// "KIND KEY: name A against B; ..." for two lines of one object.
std::string object_difference(std::string_view a, std::string_view b) {
  std::vector<std::string_view> fa = fields_of(a), fb = fields_of(b);
  std::string text(object_name(a));
  // A body's line names its id, which says more than its place in the world's list.
  for (std::string_view field : fa) {
    if (field_name(field) == "id") {
      text += " (id " + std::string(field_value(field)) + ")";
      break;
    }
  }
  text += ":";
  const char* separator = " ";
  size_t count = fa.size() > fb.size() ? fa.size() : fb.size();
  // Fields are paired by position, not by name: "x=1 y=2" against "x=1 y=3" adds "y 2 against 3".
  // Where one line has fewer fields, its missing value prints as nothing.
  for (size_t i = 0; i < count; ++i) {
    std::string_view x = i < fa.size() ? fa[i] : std::string_view();
    std::string_view y = i < fb.size() ? fb[i] : std::string_view();
    if (x == y) continue;
    std::string_view name = field_name(x.empty() ? y : x);
    text += separator + std::string(name) + " " + std::string(field_value(x)) + " against " +
            std::string(field_value(y));
    separator = "; ";
  }
  return text;
}

std::string digest_difference(const std::vector<std::string_view>& a,
                              const std::vector<std::string_view>& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    return "first difference after update " + std::string(word(a[i], 0)) + ": digest " +
           std::string(word(a[i], 1)) + " against " + std::string(word(b[i], 1)) + "\n";
  }
  // The common lines are all equal here, so equal counts mean equal recordings; otherwise index
  // common is the first line that only the longer one has.
  if (a.size() == b.size()) return {};
  const std::vector<std::string_view>& longer = a.size() > b.size() ? a : b;
  return "first difference after update " + std::string(word(longer[common], 0)) + ": only the " +
         (a.size() > b.size() ? "first" : "second") + " run has it\n";
}

std::string state_difference(const std::vector<Update>& a, const std::vector<Update>& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t u = 0; u < common; ++u) {
    // The number is compared too, so updates with equal objects but different numbers count as a
    // difference.
    if (a[u].objects == b[u].objects && a[u].number == b[u].number) continue;
    std::string text = "first difference after update " + std::string(a[u].number) + "\n";
    // Objects are matched by "KIND KEY" in file order; one only one file has is said so.
    const std::vector<std::string_view>& oa = a[u].objects;
    const std::vector<std::string_view>& ob = b[u].objects;
    size_t i = 0, j = 0, named = 0, more = 0;
    // Past the limit, differences are only counted: 15 differing objects give 12 lines and then
    // "and 3 more objects".
    auto note = [&](const std::string& line) {
      if (named < k_objects_named) {
        text += "  " + line + "\n";
        ++named;
      } else {
        ++more;
      }
    };
    while (i < oa.size() || j < ob.size()) {
      if (i < oa.size() && j < ob.size() && object_name(oa[i]) == object_name(ob[j])) {
        if (oa[i] != ob[j]) note(object_difference(oa[i], ob[j]));
        ++i, ++j;
        continue;
      }
      // The object the other file has later is taken as matched there; the other is alone.
      bool a_later_in_b = false;
      // Searches the rest of b for a's current object. With A B against C A B, A is found later,
      // so C is reported as only in the second run, and then A and B pair up. Once a is used up
      // the search is skipped and what is left of b is reported.
      for (size_t k = j; i < oa.size() && k < ob.size() && !a_later_in_b; ++k) {
        a_later_in_b = object_name(ob[k]) == object_name(oa[i]);
      }
      if (i < oa.size() && !a_later_in_b) {
        note(std::string(object_name(oa[i])) + ": only in the first run");
        ++i;
      } else {
        note(std::string(object_name(ob[j])) + ": only in the second run");
        ++j;
      }
    }
    if (more > 0) text += "  and " + std::to_string(more) + " more objects\n";
    return text;
  }
  if (a.size() == b.size()) return {};
  const std::vector<Update>& longer = a.size() > b.size() ? a : b;
  return "first difference after update " + std::string(longer[common].number) + ": only the " +
         (a.size() > b.size() ? "first" : "second") + " run has it\n";
}

}  // namespace

bool is_state_recording(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  return !lines.empty() && word(lines[0], 0) == "update";
}

std::string first_difference(std::string_view first, std::string_view second) {
  std::vector<std::string_view> a = lines_of(first), b = lines_of(second);
  if (is_state_recording(first) || is_state_recording(second)) {
    return state_difference(updates_of(a), updates_of(b));
  }
  return digest_difference(a, b);
}

}  // namespace phys
