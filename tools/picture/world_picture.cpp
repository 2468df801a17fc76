#include "tools/picture/world_picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "tools/picture/label_placer.h"
#include "tools/picture/markup_text.h"

namespace phys {
namespace {

constexpr const char* k_body_fill = "#3d7dd8";
constexpr const char* k_body_line = "#1b3f73";
constexpr const char* k_static_fill = "#a0a4a8";
constexpr const char* k_static_line = "#55595d";
constexpr const char* k_ground_fill = "#d5ebcb";
constexpr const char* k_ground_line = "#5f9e4f";
constexpr const char* k_ray_line = "#d93025";
constexpr const char* k_contact_line = "#e37400";
constexpr const char* k_grid_line = "#e6e6e6";
constexpr const char* k_joint_line = "#7b1fa2";
constexpr const char* k_unit_fill = "#fbc02d";
constexpr const char* k_unit_line = "#8d6e00";

// Rays longer than this add only their origin and their hit to the extent.
constexpr float k_short_ray = 20;
// The ground's contours and profile use at most this many samples along an axis.
constexpr int k_ground_samples = 160;

// Pixels beyond this are drawn at it: far outside any picture, and within what the digits below
// can hold, whatever a world far out of scale (or not a number) puts there.
constexpr double k_far_pixel = 1e9;

// Pixel and world numbers with two decimals, the same bytes on every platform.
std::string num(double value) {
  value = value >= -k_far_pixel ? std::min(value, k_far_pixel) : -k_far_pixel;
  long long hundredths = std::llround(value * 100);
  std::string text = hundredths < 0 ? "-" : "";
  long long magnitude = hundredths < 0 ? -hundredths : hundredths;
  text += std::to_string(magnitude / 100);
  long long fraction = magnitude % 100;
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text == "-0" ? "0" : text;
}

struct Vec3 {
  double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

Vec3 vec(const float* v) { return {v[0], v[1], v[2]}; }

// Column `c` of a shape's rotation: the world direction of its local axis c.
Vec3 axis(const float* rotation, int c) { return {rotation[c], rotation[3 + c], rotation[6 + c]}; }

// A sample index along an axis of n samples: clamped before it becomes an int, so that a view
// far from the ground (or not a number) stays in range.
int sample_index(double at, int n) {
  return at > 0 ? static_cast<int>(std::min(at, static_cast<double>(n - 1))) : 0;
}

// The sample index range [first, last] of the ground that covers world lo..hi along x (or z).
void x_range(const FrameGround& g, double lo, double hi, int* first, int* last) {
  *first = sample_index(std::floor((lo - g.x(0)) / g.spacing), g.nx);
  *last = sample_index(std::ceil((hi - g.x(0)) / g.spacing), g.nx);
}
void z_range(const FrameGround& g, double lo, double hi, int* first, int* last) {
  *first = sample_index(std::floor((g.z(0) - hi) / g.spacing), g.nz);
  *last = sample_index(std::ceil((g.z(0) - lo) / g.spacing), g.nz);
}

// The ground's height at world (x, z): bilinear between the four samples around it, the edge's
// value beyond the samples.
double ground_section_height(const FrameGround& g, double x, double z) {
  auto clamp_to = [](double at, int n) {
    return std::isfinite(at) ? std::clamp(at, 0.0, n - 1.0) : 0.0;
  };
  double fi = clamp_to((x - g.x(0)) / g.spacing, g.nx),
         fj = clamp_to((g.z(0) - z) / g.spacing, g.nz);
  int i = std::min(static_cast<int>(fi), g.nx - 2), j = std::min(static_cast<int>(fj), g.nz - 2);
  double a = fi - i, b = fj - j;
  return (g.height(i, j) * (1 - a) + g.height(i + 1, j) * a) * (1 - b) +
         (g.height(i, j + 1) * (1 - a) + g.height(i + 1, j + 1) * a) * b;
}

// The tick distance for a range: 1, 2 or 5 times a power of ten, about eight ticks across.
double nice_tick(double range) {
  double raw = std::max(range, 1e-3) / 8;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// Convex hull of points (monotone chain), counter-clockwise.
std::vector<PicturePoint> hull(std::vector<PicturePoint> points) {
  std::sort(points.begin(), points.end(),
            [](PicturePoint a, PicturePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  auto cross = [](PicturePoint o, PicturePoint a, PicturePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<PicturePoint> out(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(out[k - 2], out[k - 1], points[i - 1]) <= 0) --k;
    out[k++] = points[i - 1];
  }
  out.resize(k - 1);
  return out;
}

// The legend: a swatch and its words per entry, wrapped into rows as the picture's width allows.
struct LegendEntry {
  const char* fill;
  const char* edge;
  std::string_view words;
};
constexpr LegendEntry k_legend[] = {
    {k_body_fill, k_body_line, "body bN"},
    {k_static_fill, k_static_line, "static geom gN"},
    {k_ground_fill, k_ground_line, "ground"},
    {k_ray_line, k_ray_line, "ray rN: ring at its nearest hit, dot where the last test hit"},
    {k_contact_line, k_contact_line, "last contact and its normal"},
    {k_joint_line, k_joint_line, "joint"},
    {k_unit_fill, k_unit_line, "unit uN and its bones"},
};
constexpr double k_legend_row = 18;   // pixels from one row's baseline to the next
constexpr double k_legend_foot = 16;  // pixels from the last row's baseline to the picture's foot
constexpr double k_legend_left = 64;  // the views' left edge, where every row starts

// The width of an entry: the swatch, a gap and the words at about 7.2 pixels a letter.
double legend_room(const LegendEntry& entry) {
  return 26 + 7.2 * static_cast<double>(entry.words.size());
}

int legend_rows(int width) {
  int rows = 1;
  double x = k_legend_left;
  for (const LegendEntry& entry : k_legend) {
    double room = legend_room(entry);
    if (x + room > width) {
      x = k_legend_left;
      ++rows;
    }
    x += room;
  }
  return rows;
}

// Writes one picture. Each view is drawn by the same code through a projection.
class Painter {
 public:
  Painter(const WorldFrame& frame, const PictureLayout& layout) : frame_(frame), layout_(layout) {}

  std::string paint(std::string_view title);

 private:
  enum class View { top, side, front };

  PicturePoint project(View view, Vec3 p) const {
    switch (view) {
      case View::top: return layout_.top_view(p.x, p.z);
      case View::side: return layout_.side_view(p.x, p.y);
      case View::front: return layout_.front_view(p.z, p.y);
    }
    return {};
  }
  // The view's rectangle in the picture: left, top, width, height.
  struct Box {
    double left, top, width, height;
  };
  Box box(View view) const {
    switch (view) {
      case View::top:
        return {layout_.left, layout_.top_y, layout_.view_width(), layout_.top_height()};
      case View::side:
        return {layout_.left, layout_.side_y, layout_.view_width(), layout_.side_height()};
      case View::front:
        return {layout_.front_left, layout_.side_y, layout_.front_width(), layout_.side_height()};
    }
    return {};
  }
  static const char* name(View view) {
    return view == View::top ? "top" : view == View::side ? "side" : "front";
  }
  // Where side and front views cut the ground: world z and x through the middle of the bodies
  // (of everything shown when there is no body).
  double section(View view) const;
  void frame(View view, std::string_view label);
  void ground(View view);
  void shape(View view, const FrameShape& shape, bool on_body);
  void joints(View view);
  void units(View view);
  void rays(View view);
  void contact(View view);
  void labels(View view);
  void legend();

  void polygon(const std::vector<PicturePoint>& points, const char* fill, const char* line,
               double opacity = 1);
  void circle(PicturePoint c, double r, const char* fill, const char* line, double width = 1);
  void line(PicturePoint a, PicturePoint b, const char* colour, double width,
            const char* extra = "");
  void text(PicturePoint p, std::string_view words, const char* extra = "");

  const WorldFrame& frame_;
  const PictureLayout& layout_;
  std::string out_;
};

void Painter::polygon(const std::vector<PicturePoint>& points, const char* fill, const char* line,
                      double opacity) {
  if (points.empty()) return;
  out_ += "<polygon points=\"";
  for (size_t i = 0; i < points.size(); ++i) {
    if (i) out_ += ' ';
    out_ += num(points[i].x) + "," + num(points[i].y);
  }
  out_ += "\" fill=\"" + std::string(fill) + "\" stroke=\"" + line + "\" stroke-width=\"1\"";
  if (opacity < 1) out_ += " fill-opacity=\"" + num(opacity) + "\"";
  out_ += "/>\n";
}

void Painter::circle(PicturePoint c, double r, const char* fill, const char* line, double width) {
  out_ += "<circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"" + num(r) + "\" fill=\"" +
          fill + "\" stroke=\"" + line + "\" stroke-width=\"" + num(width) + "\"/>\n";
}

void Painter::line(PicturePoint a, PicturePoint b, const char* colour, double width,
                   const char* extra) {
  out_ += "<line x1=\"" + num(a.x) + "\" y1=\"" + num(a.y) + "\" x2=\"" + num(b.x) + "\" y2=\"" +
          num(b.y) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(width) + "\"" + extra +
          "/>\n";
}

void Painter::text(PicturePoint p, std::string_view words, const char* extra) {
  out_ += "<text x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\"" + extra + ">" +
          markup_escaped(words) + "</text>\n";
}

void Painter::frame(View view, std::string_view label) {
  const WorldExtent& s = layout_.shown;
  int across = view == View::front ? 2 : 0;
  int vertical = view == View::top ? 2 : 1;
  Box b = box(view);
  double top = b.top, height = b.height, right = b.left + b.width;
  text({b.left, top - 8}, label, " font-weight=\"bold\"");
  out_ += "<rect x=\"" + num(b.left) + "\" y=\"" + num(top) + "\" width=\"" + num(b.width) +
          "\" height=\"" + num(height) + "\" fill=\"white\" stroke=\"#444\"/>\n";
  // Grid lines and tick labels at every tick; the ticks are whole multiples of layout_.tick.
  auto ticks = [&](int axis_index, auto&& draw) {
    long long first = std::llround(s.lo[axis_index] / layout_.tick);
    long long last = std::llround(s.hi[axis_index] / layout_.tick);
    for (long long t = first; t <= last; ++t) draw(t * layout_.tick);
  };
  ticks(across, [&](double u) {
    double px = b.left + (u - s.lo[across]) * layout_.scale;
    line({px, top}, {px, top + height}, k_grid_line, 1);
    text({px, top + height + 14}, num(u), " text-anchor=\"middle\"");
  });
  ticks(vertical, [&](double v) {
    double py = top + (s.hi[vertical] - v) * layout_.scale;
    line({b.left, py}, {right, py}, k_grid_line, 1);
    text({b.left - 5, py + 4}, num(v), " text-anchor=\"end\"");
  });
  text({right, top + height + 28}, across == 2 ? "z" : "x",
       " text-anchor=\"end\" font-style=\"italic\"");
  text({b.left - 40, top + 12}, view == View::top ? "z" : "y", " font-style=\"italic\"");
}

void Painter::ground(View view) {
  if (!frame_.ground) return;
  const FrameGround& g = *frame_.ground;
  const WorldExtent& s = layout_.shown;
  int i0, i1, j0, j1;
  x_range(g, s.lo[0], s.hi[0], &i0, &i1);
  z_range(g, s.lo[2], s.hi[2], &j0, &j1);
  int di = std::max(1, (i1 - i0) / k_ground_samples);
  int dj = std::max(1, (j1 - j0) / k_ground_samples);
  double lo = 1e30, hi = -1e30;
  for (int i = i0; i <= i1; i += di) {
    for (int j = j0; j <= j1; j += dj) {
      lo = std::min(lo, g.height(i, j));
      hi = std::max(hi, g.height(i, j));
    }
  }
  if (view != View::top) {
    // The section through the plane of the bodies: z = depth in the side view, x = depth in the
    // front view, heights between samples along the line.
    double depth = section(view);
    bool side = view == View::side;
    int first = side ? i0 : j0, last = side ? i1 : j1, step = side ? di : dj;
    auto point = [&](int k) {
      double u = side ? g.x(k) : g.z(k);
      double h = side ? ground_section_height(g, u, depth) : ground_section_height(g, depth, u);
      return side ? Vec3{u, h, depth} : Vec3{depth, h, u};
    };
    auto floor_under = [&](int k) {
      Vec3 p = point(k);
      p.y = s.lo[1] - 1e3;
      return project(view, p);
    };
    std::vector<PicturePoint> outline;
    outline.push_back(floor_under(first));
    int end = first;
    for (int k = first; k <= last; k += step) {
      outline.push_back(project(view, point(k)));
      end = k;
    }
    outline.push_back(floor_under(end));
    polygon(outline, k_ground_fill, k_ground_line);
    Box b = box(view);
    text({b.left + b.width - 4, b.top + 14},
         std::string("ground cut at ") + (side ? "z = " : "x = ") + num(depth),
         " text-anchor=\"end\" fill=\"#5f9e4f\"");
    return;
  }
  // The ground's area, and contour lines where it is not flat.
  PicturePoint a = layout_.top_view(g.x(0), g.z(0));
  PicturePoint b = layout_.top_view(g.x(g.nx - 1), g.z(g.nz - 1));
  polygon({a, {b.x, a.y}, b, {a.x, b.y}}, k_ground_fill, k_ground_line);
  if (hi - lo < 1e-4) return;
  double step = nice_tick(hi - lo);
  for (double level = std::ceil(lo / step) * step; level <= hi; level += step) {
    std::string path;
    for (int i = i0; i + di <= i1; i += di) {
      for (int j = j0; j + dj <= j1; j += dj) {
        // Marching squares over the cell's corners, in order around the cell.
        const int ci[4] = {i, i + di, i + di, i};
        const int cj[4] = {j, j, j + dj, j + dj};
        PicturePoint cuts[4];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
          double h0 = g.height(ci[k], cj[k]) - level;
          double h1 = g.height(ci[(k + 1) % 4], cj[(k + 1) % 4]) - level;
          if ((h0 < 0) == (h1 < 0)) continue;
          double t = h0 / (h0 - h1);
          double x = g.x(ci[k]) + (g.x(ci[(k + 1) % 4]) - g.x(ci[k])) * t;
          double z = g.z(cj[k]) + (g.z(cj[(k + 1) % 4]) - g.z(cj[k])) * t;
          if (n < 4) cuts[n++] = layout_.top_view(x, z);
        }
        for (int k = 0; k + 1 < n; k += 2) {
          path += "M" + num(cuts[k].x) + " " + num(cuts[k].y) + "L" + num(cuts[k + 1].x) + " " +
                  num(cuts[k + 1].y);
        }
      }
    }
    if (!path.empty()) {
      out_ += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + k_ground_line +
              "\" stroke-width=\"1\"/>\n";
    }
  }
}

void Painter::shape(View view, const FrameShape& shape, bool on_body) {
  const char* fill = on_body ? k_body_fill : k_static_fill;
  const char* edge = on_body ? k_body_line : k_static_line;
  Vec3 centre = vec(shape.position);
  const float* rotation = shape.rotation;
  switch (shape.kind) {
    case FrameShape::Kind::box: {
      std::vector<PicturePoint> corners;
      for (int k = 0; k < 8; ++k) {
        Vec3 p = centre + axis(rotation, 0) * (shape.size[0] / 2 * (k & 1 ? 1 : -1)) +
                 axis(rotation, 1) * (shape.size[1] / 2 * (k & 2 ? 1 : -1)) +
                 axis(rotation, 2) * (shape.size[2] / 2 * (k & 4 ? 1 : -1));
        corners.push_back(project(view, p));
      }
      polygon(hull(corners), fill, edge);
      return;
    }
    case FrameShape::Kind::sphere: {
      double radius = shape.size[0];
      circle(project(view, centre), radius * layout_.scale, fill, edge);
      // How it is turned: its local x axis as a stroke from half its radius to its rim.
      line(project(view, centre + axis(rotation, 0) * (radius / 2)),
           project(view, centre + axis(rotation, 0) * radius), edge, 1.5);
      return;
    }
    case FrameShape::Kind::capsule:
    case FrameShape::Kind::cylinder: {
      // A capsule seen from any side is a rounded bar: its axis drawn with the diameter's width.
      double radius = shape.size[0];
      Vec3 half = axis(rotation, 2) * (shape.size[1] / 2);
      PicturePoint a = project(view, centre + half * -1), b = project(view, centre + half);
      double width = 2 * radius * layout_.scale;
      const char* cap = shape.kind == FrameShape::Kind::capsule ? " stroke-linecap=\"round\"" : "";
      line(a, b, edge, width + 2, cap);
      line(a, b, fill, width, cap);
      // Its roll about that axis: the local x axis from the end's centre out to the surface.
      line(project(view, centre + half + axis(rotation, 0) * (radius / 2)),
           project(view, centre + half + axis(rotation, 0) * radius), edge, 1.5);
      return;
    }
    case FrameShape::Kind::mesh: {
      const std::vector<float>& t = *shape.triangles;
      for (size_t i = 0; i + 9 <= t.size(); i += 9) {
        polygon({project(view, vec(&t[i])), project(view, vec(&t[i + 3])),
                 project(view, vec(&t[i + 6]))},
                fill, edge, 0.45);
      }
      return;
    }
    case FrameShape::Kind::other: {
      Vec3 lo = vec(shape.lo), hi = vec(shape.hi);
      PicturePoint a = project(view, lo), b = project(view, hi);
      polygon({a, {b.x, a.y}, b, {a.x, b.y}}, "none", edge);
      return;
    }
  }
}

double Painter::section(View view) const {
  int axis_index = view == View::side ? 2 : 0;
  double lo = 1e30, hi = -1e30;
  for (const FrameBody& body : frame_.bodies) {
    double p = body.position[axis_index];
    if (!std::isfinite(p)) continue;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  if (lo > hi) {
    lo = layout_.shown.lo[axis_index];
    hi = layout_.shown.hi[axis_index];
  }
  return (lo + hi) / 2;
}

// Joints: a line from each body to the anchor, and the anchor as a ring.
void Painter::joints(View view) {
  auto body_at = [&](int32_t id, Vec3* p) {
    for (const FrameBody& body : frame_.bodies) {
      if (body.id == id) {
        *p = vec(body.position);
        return true;
      }
    }
    return false;
  };
  for (const FrameJoint& joint : frame_.joints) {
    PicturePoint anchor = project(view, vec(joint.anchor));
    Vec3 p;
    for (int32_t id : {joint.body1, joint.body2}) {
      if (id != 0 && body_at(id, &p)) line(project(view, p), anchor, k_joint_line, 2);
    }
    circle(anchor, 4, "white", k_joint_line, 2);
  }
}

// Game units as squares at their positions, their bones as dots, and a dashed line from every
// body bound to a unit to that unit.
void Painter::units(View view) {
  for (const FrameBody& body : frame_.bodies) {
    if (body.unit == 0) continue;
    for (const FrameUnit& unit : frame_.units) {
      if (unit.handle == body.unit) {
        line(project(view, vec(body.position)), project(view, vec(unit.position)), k_unit_line, 1,
             " stroke-dasharray=\"4 3\"");
      }
    }
  }
  for (const FrameUnit& unit : frame_.units) {
    for (const FrameUnit::Bone& bone : unit.bones) {
      circle(project(view, vec(bone.position)), 2.5, k_unit_line, k_unit_line);
    }
    PicturePoint p = project(view, vec(unit.position));
    polygon({{p.x - 5, p.y - 5}, {p.x + 5, p.y - 5}, {p.x + 5, p.y + 5}, {p.x - 5, p.y + 5}},
            k_unit_fill, k_unit_line);
  }
}

void Painter::rays(View view) {
  for (const FrameRay& ray : frame_.rays) {
    line(project(view, vec(ray.origin)), project(view, vec(ray.end)), k_ray_line, 1.5);
    circle(project(view, vec(ray.origin)), 3, k_ray_line, k_ray_line);
    if (ray.hit) circle(project(view, vec(ray.hit_point)), 5, "none", k_ray_line, 2);
  }
  // The point that the last ray test answered.
  if (frame_.ray_test_hit)
    circle(project(view, vec(frame_.ray_test_point)), 3.5, k_ray_line, "white");
}

void Painter::contact(View view) {
  if (!frame_.has_last_contact) return;
  Vec3 at = vec(frame_.last_contact.position);
  Vec3 normal = vec(frame_.last_contact.normal);
  // The normal as an arrow 40 pixels long in world space, so each view shows its projection.
  Vec3 tip = at + normal * (40 / layout_.scale);
  line(project(view, at), project(view, tip), k_contact_line, 2, " marker-end=\"url(#arrow)\"");
  circle(project(view, at), 4, k_contact_line, "white");
}

// Every label at the first place beside its thing where it overlaps no label placed before it.
void Painter::labels(View view) {
  LabelPlacer placer(layout_.width, layout_.height);
  auto place = [&](PicturePoint anchor, double gap, const std::string& words, const char* colour) {
    std::optional<LabelBox> box =
        placer.place(anchor.x, anchor.y, gap, 7.2 * static_cast<double>(words.size()), 12);
    if (!box) return;  // no free place: left out rather than covering another
    std::string style = " font-weight=\"bold\" fill=\"" + std::string(colour) + "\"";
    text({box->x, box->y + box->height - 2}, words, style.c_str());
  };
  auto top_of = [&](const FrameShape& shape) {
    // Above the shape, so the label never covers it.
    Vec3 above{(shape.lo[0] + shape.hi[0]) / 2.0, shape.hi[1],
               view == View::top ? shape.hi[2] : (shape.lo[2] + shape.hi[2]) / 2.0};
    return project(view, above);
  };
  for (const FrameBody& body : frame_.bodies) {
    std::string words = "b" + std::to_string(body.id);
    if (body.shapes.empty()) {
      // A body without a shape: a cross at its position.
      PicturePoint p = project(view, vec(body.position));
      line({p.x - 5, p.y - 5}, {p.x + 5, p.y + 5}, k_body_line, 2);
      line({p.x - 5, p.y + 5}, {p.x + 5, p.y - 5}, k_body_line, 2);
      place(p, 7, words, k_body_line);
    } else {
      place(top_of(body.shapes.front()), 4, words, k_body_line);
    }
  }
  for (const FrameStatic& geom : frame_.statics) {
    if (geom.id != 0) place(top_of(geom.shape), 4, "g" + std::to_string(geom.id), k_static_line);
  }
  for (const FrameRay& ray : frame_.rays) {
    place(project(view, vec(ray.origin)), 6, "r" + std::to_string(ray.id), k_ray_line);
  }
  for (const FrameUnit& unit : frame_.units) {
    place(project(view, vec(unit.position)), 7, "u" + std::to_string(unit.handle), k_unit_line);
  }
}

void Painter::legend() {
  // The rows end at the picture's foot, however many the picture's width makes.
  double y = layout_.height - k_legend_foot - k_legend_row * (legend_rows(layout_.width) - 1);
  double x = layout_.left;
  for (const LegendEntry& entry : k_legend) {
    double room = legend_room(entry);
    if (x + room > layout_.width) {
      x = layout_.left;
      y += k_legend_row;
    }
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y - 10) +
            "\" width=\"12\" height=\"12\" fill=\"" + entry.fill + "\" stroke=\"" + entry.edge +
            "\"/>\n";
    text({x + 17, y}, entry.words);
    x += room;
  }
}

std::string Painter::paint(std::string_view title) {
  out_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(layout_.width) +
         "\" height=\"" + std::to_string(layout_.height) + "\" viewBox=\"0 0 " +
         std::to_string(layout_.width) + " " + std::to_string(layout_.height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out_ +=
      "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" "
      "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"" +
      std::string(k_contact_line) + "\"/></marker>\n";
  for (View view : {View::top, View::side, View::front}) {
    Box b = box(view);
    out_ += "<clipPath id=\"" + std::string(name(view)) + "\"><rect x=\"" + num(b.left) +
            "\" y=\"" + num(b.top) + "\" width=\"" + num(b.width) + "\" height=\"" + num(b.height) +
            "\"/></clipPath>\n";
  }
  out_ += "</defs>\n";
  text({layout_.left, 22}, title, " font-size=\"15\"");
  for (View view : {View::top, View::side, View::front}) {
    frame(view, view == View::top    ? "top view: x right, z up (game X and Y as on the map)"
                : view == View::side ? "side view: x right, y up (height)"
                                     : "front view: z right, y up");
    out_ += std::string("<g clip-path=\"url(#") + name(view) + ")\">\n";
    ground(view);
    // Static geometry first, so that bodies resting on it stay in front.
    for (const FrameStatic& geom : frame_.statics) shape(view, geom.shape, false);
    for (const FrameBody& body : frame_.bodies) {
      for (const FrameShape& s : body.shapes) shape(view, s, true);
    }
    joints(view);
    units(view);
    rays(view);
    contact(view);
    labels(view);
    out_ += "</g>\n";
  }
  legend();
  out_ += "</svg>\n";
  return std::move(out_);
}

}  // namespace

void WorldExtent::add(float x, float y, float z) {
  const float p[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(p[i])) return;
  }
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::min(lo[i], p[i]);
    hi[i] = std::max(hi[i], p[i]);
  }
}

void WorldExtent::add(const WorldExtent& other) {
  if (other.empty()) return;
  add(other.lo[0], other.lo[1], other.lo[2]);
  add(other.hi[0], other.hi[1], other.hi[2]);
}

WorldExtent world_extent(const WorldFrame& frame) {
  WorldExtent extent;
  auto add_shape = [&](const FrameShape& shape) {
    extent.add(shape.lo[0], shape.lo[1], shape.lo[2]);
    extent.add(shape.hi[0], shape.hi[1], shape.hi[2]);
  };
  for (const FrameStatic& geom : frame.statics) add_shape(geom.shape);
  for (const FrameBody& body : frame.bodies) {
    for (const FrameShape& shape : body.shapes) add_shape(shape);
    extent.add(body.position[0], body.position[1], body.position[2]);
  }
  for (const FrameRay& ray : frame.rays) {
    extent.add(ray.origin[0], ray.origin[1], ray.origin[2]);
    if (ray.length <= k_short_ray) extent.add(ray.end[0], ray.end[1], ray.end[2]);
    if (ray.hit) extent.add(ray.hit_point[0], ray.hit_point[1], ray.hit_point[2]);
  }
  for (const FrameUnit& unit : frame.units) {
    extent.add(unit.position[0], unit.position[1], unit.position[2]);
  }
  if (frame.has_last_contact) {
    const float* p = frame.last_contact.position;
    extent.add(p[0], p[1], p[2]);
  }
  if (frame.ground) {
    const FrameGround& g = *frame.ground;
    if (extent.empty()) {
      extent.add(static_cast<float>(g.x(0)), 0, static_cast<float>(g.z(g.nz - 1)));
      extent.add(static_cast<float>(g.x(g.nx - 1)), 0, static_cast<float>(g.z(0)));
    }
    // The ground's heights under what is shown, so that its profile is in the side view.
    int i0, i1, j0, j1;
    x_range(g, extent.lo[0], extent.hi[0], &i0, &i1);
    z_range(g, extent.lo[2], extent.hi[2], &j0, &j1);
    int di = std::max(1, (i1 - i0) / k_ground_samples);
    int dj = std::max(1, (j1 - j0) / k_ground_samples);
    for (int i = i0; i <= i1; i += di) {
      for (int j = j0; j <= j1; j += dj) {
        extent.add(static_cast<float>(g.x(i)), g.height(i, j), static_cast<float>(g.z(j)));
      }
    }
  }
  return extent;
}

WorldExtent world_extent(const PhysicsContext& ctx) { return world_extent(read_world_frame(ctx)); }

PictureLayout picture_layout(const WorldExtent& extent, int view_width, int max_height) {
  PictureLayout layout;
  WorldExtent e = extent;
  if (e.empty()) {
    e.add(-1, -1, -1);
    e.add(1, 1, 1);
  }
  // A world far out of scale is shown up to this far out, so that the ranges and ticks below stay
  // finite.
  constexpr float k_far_world = 1e12f;
  for (int i = 0; i < 3; ++i) {
    e.lo[i] = std::clamp(e.lo[i], -k_far_world, k_far_world);
    e.hi[i] = std::clamp(e.hi[i], -k_far_world, k_far_world);
  }
  double range = 0;
  for (int i = 0; i < 3; ++i) range = std::max(range, static_cast<double>(e.hi[i] - e.lo[i]));
  layout.tick = nice_tick(std::max(range, 2.0));
  // A margin of a tenth of the range, then out to whole ticks; at least two ticks on each axis.
  for (int i = 0; i < 3; ++i) {
    double pad = std::max(0.1 * range, 0.5);
    double lo = std::floor((e.lo[i] - pad) / layout.tick) * layout.tick;
    double hi = std::ceil((e.hi[i] + pad) / layout.tick) * layout.tick;
    if (hi - lo < 2 * layout.tick) hi = lo + 2 * layout.tick;
    layout.shown.lo[i] = static_cast<float>(lo);
    layout.shown.hi[i] = static_cast<float>(hi);
  }
  constexpr double k_left = k_legend_left, k_right = 24, k_title = 48, k_gap = 64;
  constexpr int k_min_width = 720;
  // Below the side view: its axis labels, then the legend's rows, as many as the narrowest
  // picture needs.
  const double k_bottom = 38 + k_legend_row * (legend_rows(k_min_width) - 1) + k_legend_foot;
  double x_range = layout.shown.hi[0] - layout.shown.lo[0];
  double depth =
      (layout.shown.hi[2] - layout.shown.lo[2]) + (layout.shown.hi[1] - layout.shown.lo[1]);
  layout.scale = view_width / x_range;
  double room = max_height - k_title - k_gap - k_bottom;
  if (depth * layout.scale > room) layout.scale = room / depth;
  layout.left = k_left;
  layout.top_y = k_title;
  layout.side_y = k_title + layout.top_height() + k_gap;
  // The front view beside the side view, past the side view's axis labels and its own.
  layout.front_left = k_left + layout.view_width() + k_left;
  layout.width = static_cast<int>(std::ceil(layout.front_left + layout.front_width() + k_right));
  layout.width = std::max(layout.width, k_min_width);  // room for the legend
  layout.height = static_cast<int>(std::ceil(layout.side_y + layout.side_height() + k_bottom));
  return layout;
}

std::string world_picture_svg(const WorldFrame& frame, const PictureLayout& layout,
                              std::string_view title) {
  Painter painter(frame, layout);
  return painter.paint(title);
}

std::string world_picture_svg(const PhysicsContext& ctx, const PictureLayout& layout,
                              std::string_view title) {
  return world_picture_svg(read_world_frame(ctx), layout, title);
}

bool write_world_picture(const WorldFrame& frame, const std::string& path, std::string_view title) {
  std::ofstream out(path, std::ios::binary);
  out << world_picture_svg(frame, picture_layout(world_extent(frame)), title);
  return static_cast<bool>(out);
}

void PictureSeries::add(WorldFrame frame, std::string title) {
  extent_.add(world_extent(frame));
  frames_.push_back({std::move(frame), std::move(title)});
}

bool PictureSeries::write(const PhysicsContext& ctx, std::string_view title) {
  add(reader_.read(ctx), std::string(title));
  return true;
}

bool PictureSeries::finish() {
  // Every frame to the layout of all of them: one canvas size and one scale.
  PictureLayout layout = picture_layout(extent_);
  bool written = true;
  for (; written_ < frames_.size(); ++written_) {
    std::string number = std::to_string(written_ + 1);
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    std::ofstream out(directory_ + "/frame_" + number + ".svg", std::ios::binary);
    const Frame& frame = frames_[written_];
    out << world_picture_svg(frame.world, layout, frame.title);
    written = written && static_cast<bool>(out);
  }
  return written;
}

}  // namespace phys
