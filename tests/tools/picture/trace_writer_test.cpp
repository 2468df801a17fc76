/*
 * Checks the CSV trace of body states against the live world, first as row text and then as a file
 * on disk. Commands build and step the world, and the trace reads the same context. The expected
 * rows come from query replies and from ODE itself, so they must be gathered before another update
 * moves the bodies.
 */
#include "tools/picture/trace_writer.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

class TraceTest : public PluginTest {
 protected:
  void SetUp() override { init(); }
  // The reply to a three-real query with its blanks as commas, as the trace prints the numbers.
  std::string as_columns(const std::string& query) {
    std::string reply = run(query);
    for (char& c : reply) c = c == ' ' ? ',' : c;
    return reply;
  }
};

// The rows carry the same numbers the queries reply, one row per body in id order, whatever
// order the body table keeps.
TEST_F(TraceTest, rows_hold_each_bodys_state_in_id_order) {
  // Created in neither rising nor falling id order, so rows in creation order would fail.
  for (int id : {30, -2, 7}) {
    ok("create_body " + std::to_string(id));
    ok("set_shape_sphere " + std::to_string(id) + " 0.5");
    ok("set_position " + std::to_string(id) + " " + std::to_string(id) + " 10 1.5");
  }
  ok("set_linear_vel 7 1 2 3");
  ok("set_angular_vel 7 0 0.5 0");
  ok("update 0.02");
  std::string expected;
  for (int id : {-2, 7, 30}) {
    std::string name = std::to_string(id);
    expected += "1,0.020000," + name + "," + as_columns("get_position " + name) + "," +
                as_columns("get_linear_velocity " + name) + ",";
    // Orientation and spin come straight from ODE, whose quaternion puts w first.
    const dReal* q = dBodyGetQuaternion(parts().bodies[id].body);
    const dReal* w = dBodyGetAngularVel(parts().bodies[id].body);
    char text[64];
    std::snprintf(text, sizeof text, "%f,%f,%f,%f,%f,%f,%f\n", q[0], q[1], q[2], q[3], w[0], w[1],
                  w[2]);
    expected += text;
  }
  EXPECT_EQ(trace_rows(ctx(), 1, 0.02), expected);
  ok("remove_body 30");
  // Coordinates print with decimals, as in 30.000000, so ",30," can only match an id column.
  EXPECT_EQ(trace_rows(ctx(), 2, 0.04).find(",30,"), std::string::npos) << "a removed body";
}

TEST_F(TraceTest, the_file_has_the_header_then_the_rows_of_every_step) {
  std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "trace.csv";
  ok("create_body 1");
  {
    // The block destroys the writer before the file is read back.
    TraceWriter trace(path.string());
    ASSERT_TRUE(trace.ok());
    for (int step = 1; step <= 3; ++step) {
      ok("update 0.5");
      trace.write_step(ctx(), step, 0.5 * step);
    }
  }
  std::ifstream in(path);
  std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), TraceWriter::k_header);
  // One header line plus three steps of one body.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_NE(text.find("\n3,1.500000,1,"), std::string::npos) << text;
  // trace.csv is a regular file, so no path beneath it can be opened.
  EXPECT_FALSE(TraceWriter((path / "missing" / "x.csv").string()).ok());
}

}  // namespace
}  // namespace phys
