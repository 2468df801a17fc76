/*
 * Turns the recorded frames and notes of a run into one JSON text and sets it, with the title,
 * between the fixed pieces of an HTML page. Tables of named field writers drive the output: one
 * table gives both the names listed under "format" and the order of the values in a record, so the
 * two agree. A PageWriter lives for one call of data() and collects the grounds and meshes that
 * the frames point to while these are written, which is why their lists come last. A note is tied
 * to the number of frames added so far, so the order of add() and note() calls matters.
 */
#include "tools/picture/run_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>

#include "tools/picture/markup_text.h"

namespace phys {
namespace {

// The ground is sent with at most this many samples along an axis.
constexpr int k_page_ground_samples = 160;

// Writes the page's JSON: numbers with at most four decimals, texts escaped for JSON inside a
// script element.
class Json {
 public:
  std::string out;

  void number(double value) {
    if (!std::isfinite(value)) {
      // JSON has no form for infinity or not-a-number, so the reader gets null in their place.
      out += "null";
      return;
    }
    // A float needs at most 45 characters in this form: a sign, 39 digits, the point and four
    // decimals.
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    // Trailing zeros and a trailing point go; "-0" is 0.
    char* last = end;
    while (last > text && last[-1] == '0') --last;
    // The point stops the loop above from eating zeros of the whole part: 100 is printed as
    // "100.0000", cut to "100." and then to "100", while 2.5 ends as "2.5".
    if (last > text && last[-1] == '.') --last;
    std::string_view digits(text, static_cast<size_t>(last - text));
    // A small negative value such as -0.00001 is printed as "-0.0000" and trimmed to "-0".
    if (digits == "-0" || digits.empty()) digits = "0";
    out += digits;
  }
  void numbers(const float* values, size_t count) {
    out += '[';
    for (size_t i = 0; i < count; ++i) {
      if (i) out += ',';
      number(values[i]);
    }
    out += ']';
  }
  void text(std::string_view words) {
    out += '"';
    for (char c : words) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '<') {
        out += "\\u003c";  // never "</script>" inside the script element
      } else if (static_cast<unsigned char>(c) < 0x20) {
        // A JSON string may not hold raw control characters, so a tab or a line break becomes a
        // space. The cast in the test matters where char is signed: without it the bytes of UTF-8
        // letters would be negative and be blanked too.
        out += ' ';
      } else {
        out += c;
      }
    }
    out += '"';
  }
  void comma() { out += ','; }
  // "[a,b,...]": `each(item)` writes each item of `items`.
  template <typename Items, typename Each>
  void list(const Items& items, Each&& each) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
      if (!first) comma();
      first = false;
      each(item);
    }
    out += ']';
  }
};

// These words go into the data as they stand, so whoever reads the JSON depends on them. A value
// outside the enumeration gives "other".
const char* kind_name(FrameShape::Kind kind) {
  switch (kind) {
    case FrameShape::Kind::box: return "box";
    case FrameShape::Kind::sphere: return "sphere";
    case FrameShape::Kind::capsule: return "capsule";
    case FrameShape::Kind::cylinder: return "cylinder";
    case FrameShape::Kind::mesh: return "mesh";
    case FrameShape::Kind::other: return "other";
  }
  return "other";
}

// A frame of the run as the page gets it.
struct PageFrame {
  // A reference and views into a frame that RunPage stores: valid only while that frame stays in
  // place, which is enough for the one record() call it is made for.
  const WorldFrame& world;
  uint64_t step;
  double time;
  std::string_view label;
  std::string_view line;
};

// A reported line at the frame that follows it.
struct PageNote {
  // The index into the page's list of frames, counted from 0.
  size_t frame;
  std::string_view text;
};

// Writes the page's data, and keeps the grounds and meshes that frames name by index.
class PageWriter {
 public:
  Json json;

  // Gives the index of a ground in the list written after the frames, and enters it there on first
  // use. Grounds and meshes are told apart by address, not by content: one shared by many frames
  // is sent once, two equal copies are sent twice.
  size_t ground_index(const FrameGround* ground) {
    return index_of(ground, grounds_, ground_order_);
  }
  size_t mesh_index(const std::vector<float>* mesh) { return index_of(mesh, meshes_, mesh_order_); }
  const std::vector<const FrameGround*>& grounds() const { return ground_order_; }
  const std::vector<const std::vector<float>*>& meshes() const { return mesh_order_; }

 private:
  template <typename T>
  static size_t index_of(const T* item, std::map<const T*, size_t>& known,
                         std::vector<const T*>& order) {
    // The current size is the index a new item will get; emplace leaves a known item's entry
    // alone. Items A, B, A thus get 0, 1, 0, and the order list holds A, B.
    auto [at, added] = known.emplace(item, order.size());
    if (added) order.push_back(item);
    return at->second;
  }
  std::map<const FrameGround*, size_t> grounds_;
  std::vector<const FrameGround*> ground_order_;
  std::map<const std::vector<float>*, size_t> meshes_;
  std::vector<const std::vector<float>*> mesh_order_;
};

// The page's data format. Each record is a JSON array of its fields in the order of its table;
// the data carries the tables' names ("format"), and the page reads every field by its name.
// "NAME:KIND*" is a list of records of KIND, "NAME:KIND" one record of KIND or null.
template <typename T>
struct Field {
  std::string_view name;
  // A plain function pointer, so the lambdas in the tables can capture nothing: what they need has
  // to come through the writer or the item.
  void (*write)(PageWriter& w, const T& item);
};

// N comes from the table itself, so a record has exactly as many values as its table has names. A
// writer must put out one JSON value, null included, or the later fields would shift.
template <typename T, size_t N>
void record(PageWriter& w, const Field<T> (&fields)[N], const T& item) {
  w.json.out += '[';
  for (size_t i = 0; i < N; ++i) {
    if (i) w.json.comma();
    fields[i].write(w, item);
  }
  w.json.out += ']';
}
template <typename T, size_t N, typename Items>
void records(PageWriter& w, const Field<T> (&fields)[N], const Items& items) {
  w.json.list(items, [&](const T& item) { record(w, fields, item); });
}
// Null keeps "no point" apart from a point at the origin.
void point_or_null(PageWriter& w, bool has, const float* point) {
  if (has)
    w.json.numbers(point, 3);
  else
    w.json.out += "null";
}

// A table that another one uses has to be defined before it: shape before body and static, bone
// before unit, and those used by a frame before the frame's.
const Field<FrameShape> k_shape[] = {
    {"kind", [](PageWriter& w, const FrameShape& s) { w.json.text(kind_name(s.kind)); }},
    {"position", [](PageWriter& w, const FrameShape& s) { w.json.numbers(s.position, 3); }},
    {"rotation", [](PageWriter& w, const FrameShape& s) { w.json.numbers(s.rotation, 9); }},
    {"size", [](PageWriter& w, const FrameShape& s) { w.json.numbers(s.size, 3); }},
    {"lo", [](PageWriter& w, const FrameShape& s) { w.json.numbers(s.lo, 3); }},
    {"hi", [](PageWriter& w, const FrameShape& s) { w.json.numbers(s.hi, 3); }},
    {"mesh",
     [](PageWriter& w, const FrameShape& s) {
       // Asking for the index also enters the mesh in the list, so a mesh is sent only if some
       // shape written here points to it. -1 stands for no mesh.
       w.json.number(s.triangles ? static_cast<double>(w.mesh_index(s.triangles.get())) : -1);
     }},
};

const Field<FrameBody> k_body[] = {
    {"id", [](PageWriter& w, const FrameBody& b) { w.json.number(b.id); }},
    {"position", [](PageWriter& w, const FrameBody& b) { w.json.numbers(b.position, 3); }},
    {"velocity", [](PageWriter& w, const FrameBody& b) { w.json.numbers(b.velocity, 3); }},
    {"rotation", [](PageWriter& w, const FrameBody& b) { w.json.numbers(b.quaternion, 4); }},
    {"angular_velocity",
     [](PageWriter& w, const FrameBody& b) { w.json.numbers(b.angular_velocity, 3); }},
    {"enabled",
     [](PageWriter& w, const FrameBody& b) { w.json.out += b.enabled ? "true" : "false"; }},
    {"unit", [](PageWriter& w, const FrameBody& b) { w.json.number(b.unit); }},
    {"bind",
     [](PageWriter& w, const FrameBody& b) {
       // A body bound in neither of these two ways gets an empty text.
       w.json.text(b.bind == FrameBody::Bind::unit   ? "unit"
                   : b.bind == FrameBody::Bind::bone ? "bone"
                                                     : "");
     }},
    {"shapes:shape*", [](PageWriter& w, const FrameBody& b) { records(w, k_shape, b.shapes); }},
};

const Field<FrameStatic> k_static[] = {
    {"id", [](PageWriter& w, const FrameStatic& s) { w.json.number(s.id); }},
    {"shape:shape", [](PageWriter& w, const FrameStatic& s) { record(w, k_shape, s.shape); }},
};

const Field<FrameRay> k_ray[] = {
    {"id", [](PageWriter& w, const FrameRay& r) { w.json.number(r.id); }},
    {"origin", [](PageWriter& w, const FrameRay& r) { w.json.numbers(r.origin, 3); }},
    {"end", [](PageWriter& w, const FrameRay& r) { w.json.numbers(r.end, 3); }},
    {"hit", [](PageWriter& w, const FrameRay& r) { point_or_null(w, r.hit, r.hit_point); }},
};

const Field<FrameJoint> k_joint[] = {
    {"anchor", [](PageWriter& w, const FrameJoint& j) { w.json.numbers(j.anchor, 3); }},
    {"body1", [](PageWriter& w, const FrameJoint& j) { w.json.number(j.body1); }},
    {"body2", [](PageWriter& w, const FrameJoint& j) { w.json.number(j.body2); }},
};

const Field<FrameContact> k_contact[] = {
    {"position", [](PageWriter& w, const FrameContact& c) { w.json.numbers(c.position, 3); }},
    {"normal", [](PageWriter& w, const FrameContact& c) { w.json.numbers(c.normal, 3); }},
    {"body1", [](PageWriter& w, const FrameContact& c) { w.json.number(c.body1); }},
    {"body2", [](PageWriter& w, const FrameContact& c) { w.json.number(c.body2); }},
};

const Field<FrameUnit::Bone> k_bone[] = {
    {"name", [](PageWriter& w, const FrameUnit::Bone& b) { w.json.text(b.name); }},
    {"position", [](PageWriter& w, const FrameUnit::Bone& b) { w.json.numbers(b.position, 3); }},
};

const Field<FrameUnit> k_unit[] = {
    {"handle", [](PageWriter& w, const FrameUnit& u) { w.json.number(u.handle); }},
    {"position", [](PageWriter& w, const FrameUnit& u) { w.json.numbers(u.position, 3); }},
    {"bones:bone*", [](PageWriter& w, const FrameUnit& u) { records(w, k_bone, u.bones); }},
};

const Field<PageFrame> k_frame[] = {
    {"step", [](PageWriter& w, const PageFrame& f) { w.json.number(static_cast<double>(f.step)); }},
    {"time", [](PageWriter& w, const PageFrame& f) { w.json.number(f.time); }},
    {"label", [](PageWriter& w, const PageFrame& f) { w.json.text(f.label); }},
    {"line", [](PageWriter& w, const PageFrame& f) { w.json.text(f.line); }},
    {"bodies:body*", [](PageWriter& w, const PageFrame& f) { records(w, k_body, f.world.bodies); }},
    {"statics:static*",
     [](PageWriter& w, const PageFrame& f) { records(w, k_static, f.world.statics); }},
    {"rays:ray*", [](PageWriter& w, const PageFrame& f) { records(w, k_ray, f.world.rays); }},
    {"joints:joint*",
     [](PageWriter& w, const PageFrame& f) { records(w, k_joint, f.world.joints); }},
    {"contacts:contact*",
     [](PageWriter& w, const PageFrame& f) { records(w, k_contact, f.world.contacts); }},
    {"last_contact:contact",
     [](PageWriter& w, const PageFrame& f) {
       if (f.world.has_last_contact)
         record(w, k_contact, f.world.last_contact);
       else
         w.json.out += "null";
     }},
    {"ray_test",
     [](PageWriter& w, const PageFrame& f) {
       point_or_null(w, f.world.ray_test_hit, f.world.ray_test_point);
     }},
    {"units:unit*", [](PageWriter& w, const PageFrame& f) { records(w, k_unit, f.world.units); }},
    {"ground",
     [](PageWriter& w, const PageFrame& f) {
       // As with meshes, this call enters the ground in the list, and -1 means that the frame has
       // none.
       w.json.number(f.world.ground ? static_cast<double>(w.ground_index(f.world.ground.get()))
                                    : -1);
     }},
};

// A ground as sent: every di-th column and dj-th row, so at most k_page_ground_samples a side.
struct PageGround {
  const FrameGround& g;
  // Members are initialised in the order declared here, and nx and nz are computed from di and dj,
  // so the steps have to stay in front.
  int di, dj, nx, nz;
  // The step is the sample count divided by the limit, rounded up. With 400 columns it is (400 +
  // 159) / 160 = 3, which leaves 399 / 3 + 1 = 134 columns, the last being column 399. With 401
  // columns the step is 3 again and column 400 is not sent.
  explicit PageGround(const FrameGround& ground)
      : g(ground),
        di(std::max(1, (g.nx + k_page_ground_samples - 1) / k_page_ground_samples)),
        dj(std::max(1, (g.nz + k_page_ground_samples - 1) / k_page_ground_samples)),
        nx((g.nx - 1) / di + 1),
        nz((g.nz - 1) / dj + 1) {}
};

// The heights are column-major: h[i * nz + j] at (x0 + i dx, z0 - j dz).
const Field<PageGround> k_ground[] = {
    {"x0", [](PageWriter& w, const PageGround& p) { w.json.number(p.g.x(0)); }},
    {"z0", [](PageWriter& w, const PageGround& p) { w.json.number(p.g.z(0)); }},
    {"dx", [](PageWriter& w, const PageGround& p) { w.json.number(p.g.spacing * p.di); }},
    {"dz", [](PageWriter& w, const PageGround& p) { w.json.number(p.g.spacing * p.dj); }},
    {"nx", [](PageWriter& w, const PageGround& p) { w.json.number(p.nx); }},
    {"nz", [](PageWriter& w, const PageGround& p) { w.json.number(p.nz); }},
    {"h",
     [](PageWriter& w, const PageGround& p) {
       // One flat list, not a list per column. (nx - 1) * di is at most g.nx - 1, and likewise
       // along z, so the scaled indices stay within the ground's samples.
       w.json.out += '[';
       for (int i = 0; i < p.nx; ++i) {
         for (int j = 0; j < p.nz; ++j) {
           if (i || j) w.json.comma();
           w.json.number(p.g.height(i * p.di, j * p.dj));
         }
       }
       w.json.out += ']';
     }},
};

const Field<PageNote> k_note[] = {
    {"frame",
     [](PageWriter& w, const PageNote& n) { w.json.number(static_cast<double>(n.frame)); }},
    {"text", [](PageWriter& w, const PageNote& n) { w.json.text(n.text); }},
};

// Writes one member of the "format" object, the kind and its field names. They come in table
// order, the order in which record() writes the values.
template <typename T, size_t N>
void format_of(Json& json, std::string_view kind, const Field<T> (&fields)[N]) {
  json.text(kind);
  json.out += ':';
  json.list(fields, [&](const Field<T>& f) { json.text(f.name); });
}

}  // namespace

// The frame is copied, so the caller may go on changing its own.
void RunPage::add(const WorldFrame& frame, uint64_t step, double time, std::string label,
                  std::string line) {
  frames_.push_back({frame, step, time, std::move(label), std::move(line)});
}

void RunPage::note(std::string_view line) {
  // One line end is dropped, so that a line with it and the same line without it count as equal
  // below.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // Only the latest note is compared: A, A, B, A before the same frame gives three notes, the
  // first with count 2. A frame added in between also starts a new note, because the frame count
  // differs.
  if (!notes_.empty() && notes_.back().frame == frames_.size() && notes_.back().text == line) {
    ++notes_.back().count;
    return;
  }
  // The present number of frames is the index the next frame will get: after two frames a note
  // gets 2, the third frame.
  notes_.push_back({frames_.size(), std::string(line), 1});
}

std::string RunPage::data(std::string_view title) const {
  // A new writer for each call, so indices start at 0 again and repeated calls give the same text.
  PageWriter w;
  Json& json = w.json;
  json.out = "{\"format\":{";
  // A kind that a field name gives after its colon needs its entry in this list, since the page
  // finds the names of that kind's fields here.
  format_of(json, "frame", k_frame);
  json.comma();
  format_of(json, "body", k_body);
  json.comma();
  format_of(json, "shape", k_shape);
  json.comma();
  format_of(json, "static", k_static);
  json.comma();
  format_of(json, "ray", k_ray);
  json.comma();
  format_of(json, "joint", k_joint);
  json.comma();
  format_of(json, "contact", k_contact);
  json.comma();
  format_of(json, "unit", k_unit);
  json.comma();
  format_of(json, "bone", k_bone);
  json.comma();
  format_of(json, "ground", k_ground);
  json.comma();
  format_of(json, "note", k_note);
  json.out += "},\"title\":";
  json.text(title);
  json.out += ",\"frames\":";
  // This has to run before the grounds and meshes are listed: writing the frames is what fills
  // those two lists.
  json.list(frames_, [&](const Frame& f) {
    record(w, k_frame, PageFrame{f.world, f.step, f.time, f.label, f.line});
  });
  // A note after the last frame is shown with that frame.
  json.out += ",\"notes\":";
  json.list(notes_, [&](const Note& n) {
    // With three frames, a note made after the last one has index 3 and is moved to 2. Without
    // frames the index is 0, though no frame stands there.
    size_t frame = frames_.empty() ? 0 : std::min(n.frame, frames_.size() - 1);
    // A copy, because the count may be added to it; it also has to outlive the PageNote, which
    // only views it.
    std::string text = n.text;
    if (n.count > 1) text += " (" + std::to_string(n.count) + " times in a row)";
    record(w, k_note, PageNote{frame, text});
  });
  // The grounds and meshes that the frames name, by index.
  json.out += ",\"grounds\":";
  json.list(w.grounds(), [&](const FrameGround* g) { record(w, k_ground, PageGround(*g)); });
  json.out += ",\"meshes\":";
  // Meshes are sent whole, as one flat list of numbers, and are not thinned out like the grounds.
  json.list(w.meshes(), [&](const std::vector<float>* t) { json.numbers(t->data(), t->size()); });
  json.out += '}';
  // The text is a member of the writer, so a plain return would copy it; moving hands over what
  // may be a very large string.
  return std::move(json.out);
}

std::string RunPage::html(std::string_view title) const {
  std::string data_text = data(title);
  std::string escaped = markup_escaped(title);
  std::string out;
  // Only an estimate that spares repeated growth of a large string: the escaped title is not
  // counted, and appending still grows the string if needed.
  size_t size = data_text.size();
  for (const PagePiece& piece : run_page_pieces()) size += piece.text.size();
  out.reserve(size);
  for (const PagePiece& piece : run_page_pieces()) {
    switch (piece.kind) {
      case PagePiece::Kind::text: out += piece.text; break;
      case PagePiece::Kind::title: out += escaped; break;
      // The data goes in without markup escaping, since character references are not decoded
      // inside a script element; Json::text has already dealt with "<".
      case PagePiece::Kind::data: out += data_text; break;
    }
  }
  return out;
}

bool RunPage::write(const std::string& path, std::string_view title) const {
  // Binary mode keeps line ends as they are on every platform. If the file cannot be opened, the
  // stream is already in a failed state, the output below does nothing and the result is false.
  std::ofstream out(path, std::ios::binary);
  out << html(title);
  return static_cast<bool>(out);
}

}  // namespace phys
