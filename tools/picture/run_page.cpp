#include "tools/picture/run_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <initializer_list>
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
      out += "null";
      return;
    }
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    // Trailing zeros and a trailing point go; "-0" is 0.
    char* last = end;
    while (last > text && last[-1] == '0') --last;
    if (last > text && last[-1] == '.') --last;
    std::string_view digits(text, static_cast<size_t>(last - text));
    if (digits == "-0" || digits.empty()) digits = "0";
    out += digits;
  }
  void numbers(const float* values, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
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

class PageData {
 public:
  void contact(const FrameContact& c) {
    json.out += '[';
    json.numbers(c.position, 3);
    json.comma();
    json.numbers(c.normal, 3);
    json.out += ']';
  }
  void numbers_or_null(bool has, const float* values) {
    if (has)
      json.numbers(values, 3);
    else
      json.out += "null";
  }
  void shape(const FrameShape& s) {
    json.out += "[\"";
    json.out += kind_name(s.kind);
    json.out += "\",";
    json.numbers(s.position, 3);
    json.comma();
    json.numbers(s.rotation, 9);
    json.comma();
    json.numbers(s.size, 3);
    json.comma();
    json.numbers(s.lo, 3);
    json.comma();
    json.numbers(s.hi, 3);
    json.comma();
    if (s.triangles) {
      auto [at, added] = meshes_.emplace(s.triangles.get(), meshes_.size());
      if (added) mesh_order_.push_back(s.triangles.get());
      json.number(static_cast<double>(at->second));
    } else {
      json.out += "-1";
    }
    json.out += ']';
  }

  void frame(const WorldFrame& f, uint64_t step, double time, std::string_view label) {
    json.out += "{\"step\":";
    json.number(static_cast<double>(step));
    json.out += ",\"time\":";
    json.number(time);
    json.out += ",\"label\":";
    json.text(label);
    json.out += ",\"bodies\":";
    json.list(f.bodies, [&](const FrameBody& b) {
      json.out += '[';
      json.number(b.id);
      json.comma();
      json.numbers(b.position, 3);
      json.comma();
      json.numbers(b.velocity, 3);
      json.comma();
      json.number(b.unit);
      json.comma();
      json.list(b.shapes, [&](const FrameShape& s) { shape(s); });
      json.out += ']';
    });
    json.out += ",\"statics\":";
    json.list(f.statics, [&](const FrameStatic& st) {
      json.out += '[';
      json.number(st.id);
      json.comma();
      shape(st.shape);
      json.out += ']';
    });
    json.out += ",\"rays\":";
    json.list(f.rays, [&](const FrameRay& r) {
      json.out += '[';
      json.number(r.id);
      json.comma();
      json.numbers(r.origin, 3);
      json.comma();
      json.numbers(r.end, 3);
      json.comma();
      numbers_or_null(r.hit, r.hit_point);
      json.out += ']';
    });
    json.out += ",\"joints\":";
    json.list(f.joints, [&](const FrameJoint& j) {
      json.out += '[';
      json.numbers(j.anchor, 3);
      json.comma();
      json.number(j.body1);
      json.comma();
      json.number(j.body2);
      json.out += ']';
    });
    json.out += ",\"contacts\":";
    json.list(f.contacts, [&](const FrameContact& c) { contact(c); });
    json.out += ",\"last_contact\":";
    if (f.has_last_contact)
      contact(f.last_contact);
    else
      json.out += "null";
    json.out += ",\"ray_test\":";
    numbers_or_null(f.ray_test_hit, f.ray_test_point);
    json.out += ",\"units\":";
    json.list(f.units, [&](const FrameUnit& u) {
      json.out += '[';
      json.number(u.handle);
      json.comma();
      json.numbers(u.position, 3);
      json.comma();
      json.list(u.bones, [&](const FrameUnit::Bone& bone) {
        json.out += '[';
        json.text(bone.name);
        json.comma();
        json.numbers(bone.position, 3);
        json.out += ']';
      });
      json.out += ']';
    });
    json.out += ",\"ground\":";
    if (f.ground) {
      auto [at, added] = grounds_.emplace(f.ground.get(), grounds_.size());
      if (added) ground_order_.push_back(f.ground.get());
      json.number(static_cast<double>(at->second));
    } else {
      json.out += "-1";
    }
    json.out += '}';
  }

  // The grounds and meshes that the frames name, by index.
  void tables() {
    json.out += "],\"grounds\":[";
    for (size_t i = 0; i < ground_order_.size(); ++i) {
      const FrameGround& g = *ground_order_[i];
      if (i) json.comma();
      int di = std::max(1, (g.nx + k_page_ground_samples - 1) / k_page_ground_samples);
      int dj = std::max(1, (g.nz + k_page_ground_samples - 1) / k_page_ground_samples);
      int nx = (g.nx - 1) / di + 1, nz = (g.nz - 1) / dj + 1;
      json.out += "{\"x0\":";
      json.number(g.x(0));
      json.out += ",\"z0\":";
      json.number(g.z(0));
      json.out += ",\"dx\":";
      json.number(g.spacing * di);
      json.out += ",\"dz\":";
      json.number(g.spacing * dj);
      json.out += ",\"nx\":";
      json.number(nx);
      json.out += ",\"nz\":";
      json.number(nz);
      json.out += ",\"h\":[";
      for (int i2 = 0; i2 < nx; ++i2) {
        for (int j = 0; j < nz; ++j) {
          if (i2 || j) json.comma();
          json.number(g.height(i2 * di, j * dj));
        }
      }
      json.out += "]}";
    }
    json.out += "],\"meshes\":[";
    for (size_t i = 0; i < mesh_order_.size(); ++i) {
      if (i) json.comma();
      const std::vector<float>& t = *mesh_order_[i];
      json.numbers(t.data(), static_cast<int>(t.size()));
    }
    json.out += "]}";
  }

  Json json;

 private:
  std::map<const FrameGround*, size_t> grounds_;
  std::vector<const FrameGround*> ground_order_;
  std::map<const std::vector<float>*, size_t> meshes_;
  std::vector<const std::vector<float>*> mesh_order_;
};

struct Mark {
  std::string_view mark;
  std::string_view with;
};

// The template with every mark replaced, in one pass from left to right: nothing put in is
// searched again, so a title cannot receive the data nor the data the title.
std::string fill_marks(std::string_view text, std::initializer_list<Mark> marks) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t next = text.find('@', at);
    if (next == std::string_view::npos) next = text.size();
    out.append(text, at, next - at);
    at = next;
    if (at == text.size()) break;
    const Mark* found = nullptr;
    for (const Mark& m : marks) {
      if (text.substr(at, m.mark.size()) == m.mark) found = &m;
    }
    if (found) {
      out += found->with;
      at += found->mark.size();
    } else {
      out += '@';
      ++at;
    }
  }
  return out;
}

}  // namespace

void RunPage::add(const WorldFrame& frame, uint64_t step, double time, std::string label) {
  frames_.push_back({frame, step, time, std::move(label)});
}

std::string RunPage::html(std::string_view title) const {
  PageData data;
  data.json.out = "{\"title\":";
  data.json.text(title);
  data.json.out += ",\"frames\":[";
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (i) data.json.comma();
    data.frame(frames_[i].world, frames_[i].step, frames_[i].time, frames_[i].label);
  }
  data.tables();
  std::string escaped = markup_escaped(title);
  return fill_marks(k_run_page_template, {{"@TITLE@", escaped}, {"@DATA@", data.json.out}});
}

bool RunPage::write(const std::string& path, std::string_view title) const {
  std::ofstream out(path, std::ios::binary);
  out << html(title);
  return static_cast<bool>(out);
}

}  // namespace phys
