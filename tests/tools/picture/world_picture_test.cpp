#include "tools/picture/world_picture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <string>
#include <vector>

#include "physics/body_record.h"
#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

struct Colour {
  int r, g, b;
};
constexpr Colour k_body{0x3d, 0x7d, 0xd8};
constexpr Colour k_static{0xa0, 0xa4, 0xa8};
constexpr Colour k_white{0xff, 0xff, 0xff};
constexpr Colour k_contact{0xe3, 0x74, 0x00};

// An RGB image read back from the PNG that rsvg-convert made of a picture.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;

  Colour at(PicturePoint p) const {
    int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const unsigned char* c = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {c[0], c[1], c[2]};
  }
};

bool near(Colour a, Colour b) {
  return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

std::string describe(Colour c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Renders the SVG with rsvg-convert and reads the PNG back. Fails the test when rsvg-convert is
// missing: scripts/setup installs it (Debian's librsvg2-bin).
Image render(const std::string& svg, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "world_picture";
  std::filesystem::create_directories(dir);
  std::filesystem::path svg_path = dir / (name + ".svg"), png_path = dir / (name + ".png");
  std::ofstream(svg_path, std::ios::binary) << svg;
  std::filesystem::remove(png_path);
  std::string command = std::string("\"") + PHYS_RSVG_CONVERT + "\" -o \"" + png_path.string() +
                        "\" \"" + svg_path.string() + "\"";
  int status = std::system(command.c_str());
  Image image;
  if (status != 0) {
    ADD_FAILURE()
        << "'" << command << "' failed (" << status
        << "); rsvg-convert comes with Debian's librsvg2-bin, which scripts/setup installs";
    return image;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, png_path.string().c_str())) {
    ADD_FAILURE() << "cannot read " << png_path << ": " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << png_path << ": " << png.message;
  }
  return image;
}

class WorldPictureTest : public PluginTest {
 protected:
  void SetUp() override { init(); }

  // A static box made the way "create_geom_box" makes one, so the picture sees an ordinary geom.
  void static_box(int32_t id, float lx, float ly, float lz, float x, float y, float z) {
    dGeomID box = dCreateBox(parts().space, lx, ly, lz);
    dGeomSetPosition(box, x, y, z);
    dGeomSetData(box, id_to_user_data(id));
    parts().geoms[id] = box;
  }

  // Checks the colour at a world point of one view.
  void expect_colour(const Image& image, PicturePoint p, Colour expected, const std::string& what) {
    Colour seen = image.at(p);
    EXPECT_TRUE(near(seen, expected)) << what << " at pixel (" << p.x << ", " << p.y << "): saw "
                                      << describe(seen) << ", expected " << describe(expected);
  }
};

// The bodies' pixels lie where their positions say, in both views, to scale: a 1-unit box at
// (3, 2, -4) and a sphere of radius 0.5 at (-2, 5, 1), over a 10 x 1 x 10 static slab whose top is
// at y = 0.
TEST_F(WorldPictureTest, bodies_are_drawn_at_their_positions_to_scale) {
  ok("create_body 1");
  ok("set_shape_box 1 1 1 1");
  ok("set_position 1 3 2 -4");
  ok("create_body 2");
  ok("set_shape_sphere 2 0.5");
  ok("set_position 2 -2 5 1");
  static_box(5, 10, 1, 10, 0, -0.5, 0);

  PictureLayout layout = picture_layout(world_extent(ctx()));
  Image image = render(world_picture_svg(ctx(), layout, "bodies"), "bodies");
  ASSERT_EQ(image.width, layout.width);
  ASSERT_EQ(image.height, layout.height);
  // Three pixels inside or outside an edge, clear of its antialiasing.
  const double in = 0.5 - 3 / layout.scale, out = 0.5 + 3 / layout.scale;

  expect_colour(image, layout.top_view(3, -4), k_body, "box seen from above");
  expect_colour(image, layout.top_view(3 + in, -4 + in), k_body, "box's corner from above");
  expect_colour(image, layout.top_view(3 + out, -4), k_static, "slab beside the box");
  expect_colour(image, layout.side_view(3, 2), k_body, "box from the side");
  expect_colour(image, layout.side_view(3, 2 + out), k_white, "above the box");
  expect_colour(image, layout.side_view(3, 2 - out), k_white, "between box and slab");

  expect_colour(image, layout.front_view(-4, 2), k_body, "box from the front");
  expect_colour(image, layout.front_view(-4 + out, 2.2), k_white, "beside the box from the front");
  expect_colour(image, layout.front_view(1, 5 + in), k_body, "sphere's top from the front");
  expect_colour(image, layout.front_view(-1, 5), k_white, "where z is mirrored, from the front");

  expect_colour(image, layout.top_view(-2, 1), k_body, "sphere from above");
  expect_colour(image, layout.side_view(-2, 5 + in), k_body, "sphere's top from the side");
  expect_colour(image, layout.side_view(-1.8, 5 + out), k_white, "above the sphere");

  // Mirror images of the bodies land on the slab or on empty space, never on a body.
  expect_colour(image, layout.top_view(-3, 4), k_static, "slab where z is mirrored");
  expect_colour(image, layout.side_view(3, -0.5), k_static, "slab from the side");
  expect_colour(image, layout.side_view(3.3, -1.6), k_white, "below the slab");
  expect_colour(image, layout.side_view(-3.3, 2.2), k_white, "where x is mirrored");
}

// Side and front views cut the ground through the plane of the bodies: a ball in a valley in
// front of a ridge is not buried under the ridge's height, and the front view shows the ridge
// beside the valley.
TEST_F(WorldPictureTest, side_and_front_views_cut_the_ground_through_the_bodies) {
  // A ridge 3 world units high (384 game units) where world z > 0.78 (game y > 100), flat 0
  // elsewhere; the ball rests in the valley in front of it.
  game().set_terrain([](float, float y) { return y > 100 ? 384.0f : 0.0f; });
  ok("build_ground 2048 2048 64");
  ok("create_body 1");
  ok("set_shape_sphere 1 0.5");
  ok("set_position 1 0 0.5 0.2");
  PictureLayout layout = picture_layout(world_extent(ctx()));
  Image image = render(world_picture_svg(ctx(), layout, "valley"), "valley");
  const Colour ground{0xd5, 0xeb, 0xcb};
  expect_colour(image, layout.side_view(0, 0.5), k_body, "the ball from the side");
  expect_colour(image, layout.side_view(0.7, 1.7), k_white,
                "above the valley's floor, from the side");
  expect_colour(image, layout.side_view(0.7, -0.3), ground, "under the valley's floor");
  expect_colour(image, layout.front_view(0.2, 0.5), k_body, "the ball from the front");
  expect_colour(image, layout.front_view(-0.7, 1.7), k_white, "the valley from the front");
  expect_colour(image, layout.front_view(1.3, 1.7), ground, "the ridge from the front");
}

TEST(picture_layout, both_views_share_one_scale_and_fit_the_height) {
  struct Case {
    float lo[3], hi[3];
  };
  const Case cases[] = {
      {{-3, 0, -1}, {7, 2, 1}},     // wide and flat
      {{-1, -50, -1}, {1, 50, 1}},  // a tall column: the height limit sets the scale
      {{0, 0, 0}, {0, 0, 0}},       // a single point still gets a view
      {{-500, 0, -500}, {500, 3, 500}},
  };
  for (const Case& c : cases) {
    WorldExtent extent;
    extent.add(c.lo[0], c.lo[1], c.lo[2]);
    extent.add(c.hi[0], c.hi[1], c.hi[2]);
    PictureLayout layout = picture_layout(extent, 800, 1000);
    std::string what = "extent x " + std::to_string(c.lo[0]) + ".." + std::to_string(c.hi[0]);
    EXPECT_LE(layout.height, 1000) << what;
    EXPECT_LE(layout.view_width(), 800.5) << what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_LE(layout.shown.lo[i], c.lo[i]) << what;
      EXPECT_GE(layout.shown.hi[i], c.hi[i]) << what;
      double ticks = (layout.shown.hi[i] - layout.shown.lo[i]) / layout.tick;
      EXPECT_NEAR(ticks, std::round(ticks), 1e-3) << what << ": axis " << i << " ends off a tick";
    }
    // A world unit is as long on x as on z and y.
    PicturePoint a = layout.top_view(0, 0), b = layout.top_view(1, 1);
    PicturePoint c2 = layout.side_view(0, 0), d = layout.side_view(1, 1);
    EXPECT_NEAR(b.x - a.x, a.y - b.y, 1e-9) << what;
    EXPECT_NEAR(d.x - c2.x, c2.y - d.y, 1e-9) << what;
    EXPECT_NEAR(b.x - a.x, layout.scale, 1e-9) << what;
  }
}

// The legend's rows fit inside the picture however narrow it is: the last entry's swatch (the
// only orange in a world without a contact) is drawn whole, 12 by 12 pixels.
TEST_F(WorldPictureTest, the_whole_legend_lies_inside_the_picture) {
  struct Case {
    const char* what;
    float body_x;  // a second body this far along x widens the picture
  };
  const Case cases[] = {{"the narrowest picture", 0}, {"a wide picture", 60}};
  for (const Case& c : cases) {
    ok("create_body 1");
    ok("set_shape_box 1 1 1 1");
    ok("create_body 2");
    ok("set_shape_box 2 1 1 1");
    ok("set_position 2 " + std::to_string(c.body_x) + " 0 0");
    PictureLayout layout = picture_layout(world_extent(ctx()));
    Image image = render(world_picture_svg(ctx(), layout, c.what), "legend");
    ASSERT_EQ(image.height, layout.height) << c.what;
    int orange = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (near(image.at({x + 0.5, y + 0.5}), k_contact)) ++orange;
      }
    }
    EXPECT_GE(orange, 100) << c.what << " (" << layout.width << " wide): the contact swatch is cut";
  }
}

// Frames of a run line up: they are written when the run ends, all with the canvas and the scale
// that hold every frame, so the first frame takes in where the box goes later.
TEST_F(WorldPictureTest, a_series_shares_one_canvas_and_scale) {
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "series";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ok("create_body 1");
  ok("set_shape_box 1 1 1 1");
  PictureSeries series(dir.string());
  auto header = [&](int frame) {
    std::ifstream in(dir / ("frame_000" + std::to_string(frame) + ".svg"));
    std::string line;
    std::getline(in, line);
    return line;
  };
  ASSERT_TRUE(series.write(ctx(), "1"));
  ok("set_position 1 40 0 0");
  ASSERT_TRUE(series.write(ctx(), "2"));
  ok("set_position 1 0 0 0");
  ASSERT_TRUE(series.write(ctx(), "3"));
  EXPECT_EQ(series.frames(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir / "frame_0001.svg")) << "written when the run ends";
  ASSERT_TRUE(series.finish());
  EXPECT_EQ(header(1), header(2));
  EXPECT_EQ(header(2), header(3));
  WorldExtent both = world_extent(ctx());
  both.add(40, 0, 0);
  EXPECT_NE(header(1).find("width=\"" + std::to_string(picture_layout(both).width) + "\""),
            std::string::npos)
      << "frame 1 takes in x = 40, where the box is in frame 2: " << header(1);
  PictureSeries missing((dir / "missing").string());
  ASSERT_TRUE(missing.write(ctx(), "x"));
  EXPECT_FALSE(missing.finish());
}

}  // namespace
}  // namespace phys
