// Pictures of the physics world as SVG: a top view (world X to the right, world Z up, as the game
// map shows game X and Y) above a side view (world X to the right, world Y up), and a front view
// (world Z to the right, world Y up) beside the side view at its height, all to one scale with
// axes in world units. Side and front views cut the ground through the plane of the bodies. They
// show every geom of the space (bodies' shapes with their ids and how round ones are turned, static
// boxes and trimeshes), joints, the game's units and bones, the terrain ground, rays with their
// hits and the last contact, drawn from a WorldFrame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/world_frame.h"

namespace phys {

struct PhysicsContext;

// An axis-aligned box of world space; empty until something is added.
struct WorldExtent {
  float lo[3] = {1e30f, 1e30f, 1e30f};
  float hi[3] = {-1e30f, -1e30f, -1e30f};

  bool empty() const { return lo[0] > hi[0]; }
  void add(float x, float y, float z);
  void add(const WorldExtent& other);
};

// What a picture must show: every geom but the ground, rays (their far end only when they are
// short), the last contact, and the ground's heights under that; the ground's whole area when there
// is nothing else.
WorldExtent world_extent(const WorldFrame& frame);
WorldExtent world_extent(const PhysicsContext& ctx);

// A point of the picture in pixels, x to the right and y down.
struct PicturePoint {
  double x, y;
};

// Where the three views lie in the picture and how world units map to pixels.
struct PictureLayout {
  WorldExtent shown;      // the extent of the views, rounded out to whole ticks
  double tick = 1;        // world units between ticks
  double scale = 1;       // pixels per world unit, the same in both views and on every axis
  double left = 0;        // pixel x of shown.lo[0] in both views
  double top_y = 0;       // pixel y of the top view's upper edge (world z = shown.hi[2])
  double side_y = 0;      // pixel y of the side and front views' upper edge (world y = shown.hi[1])
  double front_left = 0;  // pixel x of the front view's left edge (world z = shown.lo[2])
  int width = 0, height = 0;

  PicturePoint top_view(double x, double z) const {
    return {left + (x - shown.lo[0]) * scale, top_y + (shown.hi[2] - z) * scale};
  }
  PicturePoint side_view(double x, double y) const {
    return {left + (x - shown.lo[0]) * scale, side_y + (shown.hi[1] - y) * scale};
  }
  PicturePoint front_view(double z, double y) const {
    return {front_left + (z - shown.lo[2]) * scale, side_y + (shown.hi[1] - y) * scale};
  }
  double front_width() const { return (shown.hi[2] - shown.lo[2]) * scale; }
  double view_width() const { return (shown.hi[0] - shown.lo[0]) * scale; }
  double top_height() const { return (shown.hi[2] - shown.lo[2]) * scale; }
  double side_height() const { return (shown.hi[1] - shown.lo[1]) * scale; }
};

// Lays out a picture of the extent: the views `view_width` pixels wide unless that would make the
// picture taller than `max_height`.
PictureLayout picture_layout(const WorldExtent& extent, int view_width = 800,
                             int max_height = 1000);

// The SVG text of the world in the layout, with a title line on top.
std::string world_picture_svg(const WorldFrame& frame, const PictureLayout& layout,
                              std::string_view title);
std::string world_picture_svg(const PhysicsContext& ctx, const PictureLayout& layout,
                              std::string_view title);

// Writes a picture of the frame scaled to what it holds. False when the file cannot be written.
bool write_world_picture(const WorldFrame& frame, const std::string& path, std::string_view title);

// The frames of a run as pictures in a directory (frame_0001.svg, frame_0002.svg, ...), written
// when the run ends to the layout of all of them, so that they share one canvas size and scale
// and line up when they are shown one after the other.
class PictureSeries {
 public:
  explicit PictureSeries(std::string directory) : directory_(std::move(directory)) {}

  void add(WorldFrame frame, std::string title);
  // Reads the world's frame and adds it; true (the files are written by finish).
  bool write(const PhysicsContext& ctx, std::string_view title);
  // Writes the frames not yet written; false when a file cannot be written.
  bool finish();
  uint64_t frames() const { return frames_.size(); }
  const std::string& directory() const { return directory_; }

 private:
  struct Frame {
    WorldFrame world;
    std::string title;
  };
  std::string directory_;
  FrameReader reader_;
  WorldExtent extent_;
  std::vector<Frame> frames_;
  size_t written_ = 0;
};

}  // namespace phys
