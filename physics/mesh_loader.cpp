#include "physics/mesh_loader.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "command/command_spec.h"
#include "command/number_text.h"
#include "physics/diagnostics.h"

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

// Cuts a text at a delimiter from the front, in place, by the rules of split_text: two
// delimiters in a row give an empty piece, a leading one an empty first piece, a trailing one no
// empty last piece.
class Pieces {
 public:
  Pieces(std::string_view text, char delimiter)
      : pos_(text.data()), end_(text.data() + text.size()), delimiter_(delimiter) {}

  bool next(std::string_view& piece) {
    if (pos_ >= end_) return false;
    const char* stop = find(pos_);
    piece = std::string_view(pos_, static_cast<size_t>(stop - pos_));
    pos_ = stop < end_ ? stop + 1 : end_;
    return true;
  }

 private:
  // Lines are cut with memchr; tokens and corner parts are a few bytes long, where a plain loop
  // beats the call.
  const char* find(const char* from) const {
    if (delimiter_ == '\n') {
      auto found = static_cast<const char*>(std::memchr(from, '\n', end_ - from));
      return found ? found : end_;
    }
    while (from < end_ && *from != delimiter_) ++from;
    return from;
  }


  const char* pos_;
  const char* end_;
  char delimiter_;
};

// Whether the number that strtof read from `number` has a nonzero digit in its mantissa, so that a
// result of 0 is an underflow rather than a written zero.
bool has_nonzero_mantissa(std::string_view number) {
  size_t i = 0;
  while (i < number.size() && (number[i] == ' ' || (number[i] >= '\t' && number[i] <= '\r'))) ++i;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  bool hex = number.size() - i >= 2 && number[i] == '0' &&
             (number[i + 1] == 'x' || number[i + 1] == 'X');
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

// Reads a coordinate the way strtof does, and refuses what strtof reports as an error (no number,
// ERANGE on overflow and underflow) and what it reads as inf or nan.
MeshFault read_coordinate(std::string_view token, float& out) {
  size_t used = 0;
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

// Reads tokens 1 to 3 of a "v" or "vn" line as x, y, z.
MeshFault read_vector(Pieces& tokens, MeshVector& out) {
  float* fields[3] = {&out.x, &out.y, &out.z};
  for (float* field : fields) {
    std::string_view token;
    if (!tokens.next(token)) return MeshFault::too_few_values;
    if (MeshFault fault = read_coordinate(token, *field); fault != MeshFault::none) return fault;
  }
  out.w = 0;
  return MeshFault::none;
}

// A 1-based number of a vertex or normal as atoi reads it, checked against the count of its kind;
// gives the 0-based index.
bool read_reference(std::string_view part, size_t count, int32_t& index) {
  int32_t number = parse_int(part);
  if (number < 1 || static_cast<size_t>(number) > count) return false;
  index = number - 1;
  return true;
}

// The state of the second pass: the record being filled and the three write positions.
struct MeshReader {
  MeshRecord& record;
  std::vector<MeshVector>& normal_list;
  size_t next_vertex = 0;
  size_t next_normal = 0;
  size_t next_triangle = 0;

  // A face: three corners cut at "/"; part 1 of each is its vertex, part 3 of the first one names
  // the normal copied, as it stands now, into the face normal.
  MeshFault read_face(Pieces& tokens) {
    assert(next_triangle < record.face_normals.size());
    int32_t* slots = &record.indices[next_triangle * 3];
    for (int corner = 0; corner < 3; ++corner) {
      std::string_view token;
      if (!tokens.next(token)) return MeshFault::too_few_values;
      Pieces parts(token, '/');
      std::string_view part;
      parts.next(part);  // an empty corner has no part and reads as vertex 0
      if (!read_reference(part, record.vertices.size(), slots[corner])) return MeshFault::no_vertex;
      if (corner == 0) {
        int32_t normal = 0;
        if (!parts.next(part) || !parts.next(part) ||
            !read_reference(part, normal_list.size(), normal)) {
          return MeshFault::no_normal;
        }
        record.face_normals[next_triangle] = normal_list[static_cast<size_t>(normal)];
      }
    }
    ++next_triangle;
    return MeshFault::none;
  }

  MeshFault read_line(std::string_view line) {
    Pieces tokens(line, ' ');
    std::string_view first;
    if (!tokens.next(first)) return MeshFault::none;
    // A bare "v", "vn" or "f" counts as nothing in the first pass and has no values to read.
    if (first == "v") {
      if (line.size() == 1) return MeshFault::too_few_values;
      assert(next_vertex < record.vertices.size());
      MeshVector& vertex = record.vertices[next_vertex++];
      if (MeshFault fault = read_vector(tokens, vertex); fault != MeshFault::none) return fault;
      // A vertex is a world position: ODE's space cannot place a geom much beyond the bound.
      bool inside = std::fabs(vertex.x) <= k_world_bound && std::fabs(vertex.y) <= k_world_bound &&
                    std::fabs(vertex.z) <= k_world_bound;
      return inside ? MeshFault::none : MeshFault::out_of_world;
    }
    if (first == "vn") {
      if (line.size() == 2) return MeshFault::too_few_values;
      assert(next_normal < normal_list.size());
      return read_vector(tokens, normal_list[next_normal++]);
    }
    if (first == "f") {
      if (line.size() == 1) return MeshFault::too_few_values;
      return read_face(tokens);
    }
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

MeshTextCounts count_mesh_elements(std::string_view text, MeshRecord& record) {
  MeshTextCounts counts;
  size_t vertices = 0, faces = 0;
  Pieces lines(text, '\n');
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
  record.vertices.assign(vertices, MeshVector{});
  record.indices.assign(faces * 3, 0);
  record.face_normals.assign(faces, MeshVector{});
  return counts;
}

int32_t load_mesh_text(MeshLibrary& library, std::string_view text) {
  try {
    MeshRecord record;
    MeshTextCounts counts = count_mesh_elements(text, record);
    diagnostic("lines size %d\n", static_cast<int32_t>(counts.lines));
    if (counts.lines == 0) {
      diagnostic("[PHYSICS] load_trimesh failed: empty mesh text\n");
      return -1;
    }
    Pieces lines(text, '\n');
    std::string_view line;
    lines.next(line);
    diagnostic("first line %s\n", FirstLine(line).text);

    std::vector<MeshVector> normal_list(counts.vertex_normals);
    MeshReader reader{record, normal_list};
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
    auto mesh_id = static_cast<int32_t>(library.size());
    diagnostic("load trimeshId %d\n", mesh_id);
    library.push_back(std::move(record));
    return mesh_id;
  } catch (const std::bad_alloc&) {
    diagnostic("[PHYSICS] load_trimesh failed: out of memory\n");
    return -1;
  }
}

}  // namespace phys
