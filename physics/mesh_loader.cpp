#include "physics/mesh_loader.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "physics/world_scale.h"
#include "text/diagnostics.h"
#include "text/number_text.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// Why a mesh text is refused.
enum class MeshFault : uint8_t {
  none,
  invalid_number,       // a coordinate with no number at its front
  number_out_of_range,  // a coordinate beyond, or too close to 0 for, a 32-bit real
  not_finite,           // a coordinate written as inf or nan
  out_of_world,         // a vertex coordinate beyond the world bound
  too_few_values,       // a "v", "vn" or "f" line that ends before its third value
  no_vertex,            // a face corner that names no vertex of the text
  no_normal,            // a first face corner that names no normal of the text
};

const char* fault_text(MeshFault fault) {
  switch (fault) {
    case MeshFault::invalid_number: return "invalid stof argument";
    case MeshFault::number_out_of_range: return "stof argument out of range";
    case MeshFault::not_finite: return "coordinate is not finite";
    case MeshFault::out_of_world: return "vertex outside the world bound";
    case MeshFault::too_few_values: return "line has too few values";
    case MeshFault::no_vertex: return "face names no vertex";
    case MeshFault::no_normal: return "face names no normal";
    case MeshFault::none: break;
  }
  return "";
}

// Cuts a text into lines, in place, by the rules of split_text: two line ends in a row give an
// empty line, a leading one an empty first line, a trailing one no empty last line.
class Lines {
 public:
  explicit Lines(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

  bool next(std::string_view& line) {
    if (pos_ >= end_) return false;
    auto stop = static_cast<const char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
    if (!stop) stop = end_;
    line = std::string_view(pos_, static_cast<size_t>(stop - pos_));
    pos_ = stop < end_ ? stop + 1 : end_;
    return true;
  }

 private:
  const char* pos_;
  const char* end_;
};

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A read position in one line. Tokens are separated by single blanks and a face corner's parts by
// "/"; the readers below take a token or part where it starts and leave the position on the
// delimiter after it, reading each character once, with the results that cutting the line into
// token and part strings first would give.
struct LineCursor {
  const char* pos;
  const char* end;

  // Whether another token starts here: a trailing blank starts none.
  bool has_token() const { return pos < end; }
  bool at(char c) const { return pos < end && *pos == c; }
  void skip_to(char stop) {
    while (pos < end && *pos != stop) ++pos;
  }
  // Past the rest of the token and the blank after it.
  void next_token() {
    skip_to(' ');
    if (pos < end) ++pos;
  }
  // Past the rest of a corner part, onto the "/" or blank that ends it.
  void end_of_part() {
    while (pos < end && *pos != '/' && *pos != ' ') ++pos;
  }
};

// Whether the number that strtof read from `number` has a nonzero digit in its mantissa, so that a
// result of 0 is an underflow rather than a written zero.
bool has_nonzero_mantissa(std::string_view number) {
  size_t i = 0;
  while (i < number.size() && is_space(number[i])) ++i;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  bool hex =
      number.size() - i >= 2 && number[i] == '0' && (number[i + 1] == 'x' || number[i + 1] == 'X');
  if (hex) i += 2;
  for (; i < number.size(); ++i) {
    char c = number[i];
    if (c == '.' || c == '0') continue;
    if (c >= '1' && c <= '9') return true;
    if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return true;
    break;  // the exponent or the end of the number
  }
  return false;
}

// Reads a coordinate token the way strtof does, and refuses what strtof reports as an error (no
// number, ERANGE on overflow and underflow) and what it reads as inf or nan. The text may run on
// past the token as long as it starts with no white space: a number never takes in a blank.
MeshFault read_coordinate(std::string_view token, float& out, size_t& used) {
  used = 0;
  float value = parse_float(token, &used);
  if (used == 0) return MeshFault::invalid_number;
  if (std::isnan(value)) return MeshFault::not_finite;
  if (std::isinf(value)) {
    // A written "inf" reads as infinity without an error; a long decimal overflows.
    size_t i = token.find_first_not_of(" \t\n\v\f\r+-");
    bool written = i != std::string_view::npos && (token[i] == 'i' || token[i] == 'I');
    return written ? MeshFault::not_finite : MeshFault::number_out_of_range;
  }
  if (value != 0 ? std::fabs(value) < FLT_MIN : has_nonzero_mantissa(token.substr(0, used))) {
    return MeshFault::number_out_of_range;
  }
  out = value;
  return MeshFault::none;
}

// Reads the three tokens after "v" or "vn" as x, y, z.
MeshFault read_vector(LineCursor& cursor, MeshVector& out) {
  float* fields[3] = {&out.x, &out.y, &out.z};
  for (float* field : fields) {
    if (!cursor.has_token()) return MeshFault::too_few_values;
    const char* start = cursor.pos;
    std::string_view rest(start, static_cast<size_t>(cursor.end - start));
    if (is_space(*start)) {
      // strtof would skip white space into the next token: this one is cut out first (an empty
      // token, the one between two blanks, holds no number).
      cursor.skip_to(' ');
      rest = rest.substr(0, static_cast<size_t>(cursor.pos - start));
    }
    size_t used = 0;
    if (MeshFault fault = read_coordinate(rest, *field, used); fault != MeshFault::none) {
      return fault;
    }
    cursor.pos = start + used;
    cursor.next_token();
  }
  out.w = 0;
  return MeshFault::none;
}

// Reads the corner part at the cursor as atoi does and leaves the cursor on the "/" or blank
// after it. Part numbers are 1-based vertex or normal numbers, checked against the count of their
// kind; gives the 0-based index.
bool read_reference(LineCursor& cursor, size_t count, int32_t& index) {
  int64_t number = 0;
  if (cursor.pos < cursor.end && is_digit(*cursor.pos)) {
    // The usual form, digits alone; larger than any count they stop counting.
    do {
      if (number <= static_cast<int64_t>(count)) number = number * 10 + (*cursor.pos - '0');
      ++cursor.pos;
    } while (cursor.pos < cursor.end && is_digit(*cursor.pos));
    cursor.end_of_part();
  } else {
    const char* start = cursor.pos;
    cursor.end_of_part();
    number = parse_int(std::string_view(start, static_cast<size_t>(cursor.pos - start)));
  }
  if (number < 1 || static_cast<uint64_t>(number) > count) return false;
  index = static_cast<int32_t>(number - 1);
  return true;
}

// The state of the second pass: the record it appends to and the write position of the normals.
struct MeshReader {
  MeshRecord& record;
  std::vector<MeshVector>& normal_list;
  // The vertices of the whole text, which a face may name before they are read.
  size_t vertex_count = 0;
  size_t next_normal = 0;

  // The first corner's third part, "/" after "/": the normal of the face.
  bool read_face_normal(LineCursor& cursor, int32_t& normal) {
    for (int part = 2; part <= 3; ++part) {
      if (!cursor.at('/')) return false;
      ++cursor.pos;
      if (!cursor.has_token() || cursor.at(' ')) return false;  // the corner ends with its "/"
      if (part == 2) cursor.end_of_part();
    }
    return read_reference(cursor, normal_list.size(), normal);
  }

  // A face: three corners cut at "/"; the first part of each is its vertex, the third part of the
  // first corner names the normal copied, as it stands now, into the face normal.
  MeshFault read_face(LineCursor& cursor) {
    assert(record.face_normals.size() < record.face_normals.capacity());
    int32_t slots[3];
    for (int corner = 0; corner < 3; ++corner) {
      if (!cursor.has_token()) return MeshFault::too_few_values;
      // An empty corner has an empty first part, which reads as vertex 0.
      if (!read_reference(cursor, vertex_count, slots[corner])) {
        return MeshFault::no_vertex;
      }
      if (corner == 0) {
        int32_t normal = 0;
        if (!read_face_normal(cursor, normal)) return MeshFault::no_normal;
        record.face_normals.push_back(normal_list[static_cast<size_t>(normal)]);
      }
      cursor.next_token();
    }
    record.indices.insert(record.indices.end(), slots, slots + 3);
    return MeshFault::none;
  }

  // Lines are told apart by their first token, which must be "v", "vn" or "f" exactly; a bare
  // "v", "vn" or "f" counts as nothing in the first pass and has no values to read.
  MeshFault read_line(std::string_view line) {
    auto rest = [&](size_t skip) {
      return LineCursor{line.data() + skip, line.data() + line.size()};
    };
    if (line.starts_with("v ")) {
      assert(record.vertices.size() < vertex_count);
      LineCursor cursor = rest(2);
      MeshVector& vertex = record.vertices.emplace_back();
      if (MeshFault fault = read_vector(cursor, vertex); fault != MeshFault::none) return fault;
      // A vertex is a world position: ODE's space cannot place a geom much beyond the bound.
      bool inside = std::fabs(vertex.x) <= k_world_bound && std::fabs(vertex.y) <= k_world_bound &&
                    std::fabs(vertex.z) <= k_world_bound;
      return inside ? MeshFault::none : MeshFault::out_of_world;
    }
    if (line.starts_with("f ")) {
      LineCursor cursor = rest(2);
      return read_face(cursor);
    }
    if (line.starts_with("vn ")) {
      assert(next_normal < normal_list.size());
      LineCursor cursor = rest(3);
      return read_vector(cursor, normal_list[next_normal++]);
    }
    if (line == "v" || line == "vn" || line == "f") return MeshFault::too_few_values;
    return MeshFault::none;
  }
};

// The first line as a terminated text for the diagnostic, cut where the diagnostic line is cut.
struct FirstLine {
  char text[1024];
  explicit FirstLine(std::string_view line) {
    size_t length = std::min(line.size(), sizeof text - 1);
    std::memcpy(text, line.data(), length);
    text[length] = '\0';
  }
};

void refuse(const char* what, size_t line) {
  diagnostic("[PHYSICS] load_trimesh failed at line %d: %s\n", static_cast<int32_t>(line), what);
}

}  // namespace

MeshTextCounts count_mesh_elements(std::string_view text) {
  MeshTextCounts counts;
  size_t vertices = 0, faces = 0;
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    ++counts.lines;
    if (line.starts_with("v ")) {
      ++vertices;
    } else if (line.starts_with("f ")) {
      ++faces;
    } else if (line.starts_with("vn ")) {
      ++counts.vertex_normals;
    }
  }
  counts.vertices = vertices;
  counts.faces = faces;
  return counts;
}

void reserve_mesh_record(const MeshTextCounts& counts, MeshRecord& record) {
  // Reserved, not filled: the second pass writes each element once, in order.
  record.vertices.reserve(counts.vertices);
  record.indices.reserve(counts.faces * 3);
  record.face_normals.reserve(counts.faces);
}

uint64_t mesh_content_hash(const MeshRecord& record) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  // Each array's length first, so that no two meshes give the same bytes.
  const uint64_t sizes[3] = {record.vertices.size(), record.indices.size(),
                             record.face_normals.size()};
  XXH3_64bits_update(&state, sizes, sizeof sizes);
  XXH3_64bits_update(&state, record.vertices.data(), record.vertices.size() * sizeof(MeshVector));
  XXH3_64bits_update(&state, record.indices.data(), record.indices.size() * sizeof(int32_t));
  XXH3_64bits_update(&state, record.face_normals.data(),
                     record.face_normals.size() * sizeof(MeshVector));
  return XXH3_64bits_digest(&state);
}

int32_t load_mesh_text(MeshLibrary& library, std::string_view text, size_t byte_room) {
  try {
    MeshRecord record;
    MeshTextCounts counts = count_mesh_elements(text);
    diagnostic("lines size %d\n", static_cast<int32_t>(counts.lines));
    if (counts.lines == 0) {
      diagnostic("[PHYSICS] load_trimesh failed: empty mesh text\n");
      return -1;
    }
    // The room is checked before anything is reserved: the text is all the load holds until it
    // knows the mesh fits. The normal lines are read into a list of their own, which goes when the
    // load ends; it needs room as much as the vertices do.
    size_t bytes =
        mesh_bytes_of(counts.vertices, counts.faces) + counts.vertex_normals * k_mesh_vertex_bytes;
    if (bytes > byte_room || library.next_id() == std::numeric_limits<int32_t>::max()) {
      diagnostic(
          "[PHYSICS] load_trimesh failed: the mesh library is full (%u more bytes, room "
          "for %u)\n",
          static_cast<unsigned>(bytes), static_cast<unsigned>(byte_room));
      return -1;
    }
    reserve_mesh_record(counts, record);
    Lines lines(text);
    std::string_view line;
    lines.next(line);
    diagnostic("first line %s\n", FirstLine(line).text);

    std::vector<MeshVector> normal_list(counts.vertex_normals);
    MeshReader reader{record, normal_list, counts.vertices};
    size_t number = 1;
    do {
      if (MeshFault fault = reader.read_line(line); fault != MeshFault::none) {
        refuse(fault_text(fault), number);
        return -1;
      }
      ++number;
    } while (lines.next(line));

    MeshVector first = record.vertices.empty() ? MeshVector{} : record.vertices[0];
    diagnostic("first elem %f %f %f\n", first.x, first.y, first.z);
    record.content_hash = mesh_content_hash(record);
    int32_t mesh_id = library.next_id();
    diagnostic("load trimeshId %d\n", mesh_id);
    library.add(std::move(record));
    return mesh_id;
  } catch (const std::bad_alloc&) {
    diagnostic("[PHYSICS] load_trimesh failed: out of memory\n");
    return -1;
  }
}

}  // namespace phys
