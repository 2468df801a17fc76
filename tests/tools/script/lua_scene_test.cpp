#include "tools/script/lua_scene.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tools/physim/session_game.h"

namespace phys {
namespace {

// The simulated game with the plug-in, whose files are the test's own.
class FileGame final : public SessionGame {
 public:
  using SessionGame::SessionGame;
  std::string read_file(const std::string& path, std::string* text) override {
    auto found = files.find(path);
    if (found == files.end()) return "No such file or directory";
    *text = found->second;
    return {};
  }
  std::map<std::string, std::string> files;
};

// A fresh plug-in and game with a runner, running either a Lua scene or a script; results and
// notices (refusal lines) collected apart.
struct Scene {
  std::string printed;
  std::string notices;
  ScriptOutput output{DiagnosticsTo::off, [this](std::string_view text) { printed += text; }};
  FileGame game{output};
  std::unique_ptr<ScriptRunner> runner;
  std::unique_ptr<LuaScene> lua;

  explicit Scene(std::map<std::string, std::string> files = {}, uint64_t failing_allocation = 0) {
    game.files = std::move(files);
    runner = std::make_unique<ScriptRunner>(game, output);
    runner->notice = [this](std::string_view line) { notices += line; };
    try {
      lua = std::make_unique<LuaScene>(*runner, game, output, failing_allocation);
    } catch (const std::bad_alloc&) {
    }
  }
  // The fault message, or empty.
  std::string run(std::string_view text, const std::string& name = "scene/main.lua") {
    try {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".lua") {
        lua->run(text, name);
      } else {
        runner->run_script(text, name);
      }
    } catch (const ScriptError& error) {
      return error.message;
    }
    return {};
  }
};

// Everything whose order or text could depend on addresses, the time or the platform: pairs()
// over string keys and over table keys, printed numbers, formats, random numbers, sines, a weak
// table after collections, callbacks.
constexpr std::string_view k_mixed_scene = R"(
local words = {}
for _, w in ipairs({"box", "ball", "rope", "plank", "bridge", "goal", "arm", "z", "aa"}) do
  words[w] = #w
end
local order = {}
for k in pairs(words) do order[#order + 1] = k end
print(table.concat(order, " "))
local objects, names = {}, {}
for i = 1, 40 do local t = {i = i}; objects[t] = i end
for t, i in pairs(objects) do names[#names + 1] = i end
print(table.concat(names, " "))
print(1 / 3, 0.1 + 0.2, 2 ^ 60, 2 ^ -3, 1e300 * 1e10, -0.0, 123456789012345678)
print(string.format("%.3f %10.4e %-8g| %+.17g %a %5.1f %x %q", 2 / 3, 12345.678, 1e-5,
                    0.1, 1.0, -2.25, 255, 1 / 3))
print(math.random(1, 1000000), math.random(), math.sin(0.5), math.cos(2), math.sqrt(2))
print(tonumber("0x1p-2"), tonumber("  12.5e1  "), tonumber("1e400"), 7 // 2, 7.5 % 2)
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
for i = 1, 300000 do local _ = {i} end
local left = 0
for _ in pairs(weak) do left = left + 1 end
print("weak keys left", left)
local sorted = {}
for i = 1, 200 do sorted[i] = {key = i % 7, i = i} end
table.sort(sorted, function(a, b) return a.key < b.key end)
local firsts = {}
for i = 1, 10 do firsts[i] = sorted[i].i end
print(table.concat(firsts, " "))
phys("init")
phys("create_body 1")
phys("set_shape_sphere 1 0.5")
phys("set_position 1 0 0.6 0")
phys("create_geom_box 2 4 0.2 4")
callback(4, function(handle) print("callback", handle, phys("get_lc_b1")) end)
phys("register_on_collision 4")
for i = 1, 5 do phys("update 0.02") end
print(phys("get_position 1"), tostring(print), tostring({}))
)";

TEST(lua_scene, same_bytes_in_one_process_after_another_history) {
  std::string first;
  {
    Scene scene;
    ASSERT_EQ(scene.run(k_mixed_scene), "");
    first = scene.printed;
  }
  {
    // Another scene between, in the same process: other allocations, other addresses.
    Scene other;
    ASSERT_EQ(other.run("local t = {} for i = 1, 5000 do t[tostring(i)] = {i} end\n"
                        "phys('init') phys('create_body 9') phys('update 0.02')\n"),
              "");
  }
  Scene second;
  ASSERT_EQ(second.run(k_mixed_scene), "");
  EXPECT_EQ(second.printed, first);
  EXPECT_NE(first.find("weak keys left\t0\n"), std::string::npos) << first;
}

// A Lua error, a refusal of the sandbox and a fault of a directive's function stop the run with
// the scene's FILE:LINE and the message.
TEST(lua_scene, faults_name_the_scene_line) {
  struct Case {
    std::string scene;
    std::string message;
  };
  const Case cases[] = {
      {"\nerror('the bridge is gone')\n", "scene/main.lua:2: the bridge is gone"},
      {"local x\nx.y = 1\n", "scene/main.lua:2: attempt to index a nil value (local 'x')"},
      {"phys('init')\nlocal = 3\n", "scene/main.lua:2: <name> expected near '='"},
      {"error({})\n", "scene/main.lua:1: an error object of type table"},
      {"error('no place', 0)\n", "scene/main.lua:1: no place"},
      {"\nlocal f = io.open('x')\n",
       "scene/main.lua:2: attempt to index a nil value (global 'io')"},
      {"print(os.time())\n", "scene/main.lua:1: attempt to index a nil value (global 'os')"},
      {"dofile('x.lua')\n", "scene/main.lua:1: attempt to call a nil value (global 'dofile')"},
      {"local s = string.dump(print)\n",
       "scene/main.lua:1: attempt to call a nil value (field 'dump')"},
      {"require('x')\n", "scene/main.lua:1: attempt to call a nil value (global 'require')"},
      {"assert(load('\\27Lua'))\n",
       "scene/main.lua:1: attempt to load a binary chunk (mode is 't')"},
      {"local y = math.exp(1)\n", "scene/main.lua:1: attempt to call a nil value (field 'exp')"},
      {"local y = 2 ^ 1.5\n",
       "scene/main.lua:1: x ^ y needs a whole y (or 0.5): powers with a fraction differ between "
       "platforms"},
      {"local e = 1.5\nlocal y = 2 ^ e\n",
       "scene/main.lua:2: x ^ y needs a whole y (or 0.5): powers with a fraction differ between "
       "platforms"},
      {"phys(nil)\n", "scene/main.lua:1: bad argument #1 to 'phys' (string expected, got nil)"},
      {"callback(-1, 'phys: ver')\n",
       "scene/main.lua:1: bad argument #1 to 'callback' (a handle from 0 to 4294967295)"},
      {"include('none.phys')\n",
       "scene/main.lua:1: cannot open scene/none.phys: No such file or "
       "directory"},
      {"\ninclude('none.lua')\n",
       "scene/main.lua:2: cannot open scene/none.lua: No such file or "
       "directory"},
      {"include('main.lua')\n", "scene/main.lua:1: scene/main.lua includes itself"},
      {"snapshot('a b.svg')\n",
       "scene/main.lua:1: bad argument #1 to 'snapshot' (a name without blanks)"},
      {"terrain.pgm('none.pgm', 1)\n",
       "scene/main.lua:1: cannot open scene/none.pgm: No such file or directory"},
      {"show_unit(3)\n", "scene/main.lua:1: no unit 3"},
      {"local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 1000000) .. i end\n",
       "scene/main.lua:2: not enough memory"},
  };
  for (const Case& c : cases) {
    Scene scene;
    EXPECT_EQ(scene.run(c.scene), c.message) << c.scene;
  }
}

// Faults inside a collision callback and a terrain function stop the run at their own line once
// the command that ran them has returned.
TEST(lua_scene, faults_inside_the_plugin_name_their_line) {
  const std::string world =
      "phys('init') phys('create_body 1') phys('set_shape_sphere 1 0.5')\n"
      "phys('create_geom_box 2 4 0.2 4') phys('register_on_collision 1')\n";
  struct Case {
    std::string scene;
    std::string message;
    std::string printed_last;
  };
  const Case cases[] = {
      {world + "callback(1, function()\n  error('no landing')\nend)\nphys('update 0.02')\n",
       "scene/main.lua:4: no landing", "ok\n"},
      {world + "callback(1, function()\n  snapshot('x.svg')\nend)\nphys('update 0.02')\n",
       "scene/main.lua:4: snapshot cannot run inside a collision callback", "ok\n"},
      {"terrain.height(function(x, y)\n  return phys('ver')\nend)\nphys('init')\n"
       "phys('build_ground 64 64 32')\n",
       "scene/main.lua:2: no host string can be sent inside a terrain function (the plug-in is "
       "sampling the ground)",
       "ok\n"},
      {"terrain.height(function(x, y) return 'high' end)\nphys('init')\n"
       "phys('build_ground 64 64 32')\n",
       "scene/main.lua:1: the terrain function gave string, not a height", "ok\n"},
  };
  for (const Case& c : cases) {
    Scene scene;
    EXPECT_EQ(scene.run(c.scene), c.message) << c.scene;
    EXPECT_EQ(scene.printed.substr(scene.printed.size() - c.printed_last.size()), c.printed_last)
        << c.scene;
  }
}

// Refused commands are reported at the Lua line that sent them, a callback's at the line inside
// the callback, a host-string callback's at the line that added it.
TEST(lua_scene, refusals_name_the_lua_line) {
  Scene scene;
  ASSERT_EQ(scene.run("phys('create_body 1')\n"
                      "phys('init')\n"
                      "phys('create_body 1') phys('set_shape_sphere 1 0.5')\n"
                      "phys('create_geom_box 2 4 0.2 4')\n"
                      "callback(1, function()\n"
                      "  phys('update 0.02')\n"
                      "end)\n"
                      "callback(1, 'phys: remove_body 7')\n"
                      "phys('register_on_collision 1')\n"
                      "phys('update 0.02')\n"
                      "phys('set_shape_box 1 1 1')\n"),
            "");
  EXPECT_EQ(scene.notices,
            "scene/main.lua:1: phys: create_body 1 -> no world\n"
            "scene/main.lua:1: hint: there is no world yet: send \"phys: init\" first; the "
            "commands that need it reply \"no world\" until then\n"
            "scene/main.lua:6: phys: update 0.02 -> busy\n"
            "scene/main.lua:8: phys: remove_body 7 -> not found\n"
            "scene/main.lua:11: warning: set_shape_box takes 4 arguments (body id, lx, ly, lz), "
            "the line gives 3: lz reads as 0\n"
            "scene/main.lua:11: phys: set_shape_box 1 1 1 -> bad value\n");
}

// The reply helpers read exactly the forms the commands print, and nothing else.
TEST(lua_scene, reply_helpers_read_the_reply_forms) {
  Scene scene;
  ASSERT_EQ(scene.run(R"(
print(reals("1.000000 -2.500000 3.000000"))
print(reals("no col"), reals("1.0 2.0"), reals("1 2 3 4"), reals("1  2 3"), reals("1 2 x"))
local c = contact("3 0 0.500000 0.100000 -1.000000 0.000000 1.000000 0.000000 0.049145")
print(c.b1, c.b2, c.x, c.y, c.z, c.nx, c.ny, c.nz, c.depth)
print(contact("ok"), contact("1 2 3 4 5 6 7 8"), contact("a 0 0 0 0 0 0 0 0"))
print(id("17"), id("-1"), id("0"), id("ok"), id(""), id("1.5"), id("12 3"), id("-"),
      id("9999999999999999999"))
)"),
            "");
  EXPECT_EQ(scene.printed,
            "1.0\t-2.5\t3.0\n"
            "nil\tnil\tnil\tnil\tnil\n"
            "3\t0\t0.5\t0.1\t-1.0\t0.0\t1.0\t0.0\t0.049145\n"
            "nil\tnil\tnil\n"
            "17\t-1\t0\tnil\tnil\tnil\tnil\tnil\tnil\n");
}

// A Lua scene and the script that sends the same commands print the same and report the same
// refusals, through every directive's function.
TEST(lua_scene, prints_what_the_same_script_prints) {
  const std::map<std::string, std::string> files = {
      {"scene/world.phys", "phys: init\nphys: create_body 1\nphys: set_shape_box 1 1 1 1\n"},
      {"scene/tile.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1\n"},
      {"scene/bump.pgm", "P2\n2 2\n9\n0 9\n3 4\n"},
  };
  const std::string script =
      "@terrain pgm bump.pgm 2 16\n"
      "@include world.phys\n"
      "phys: build_ground 64 64 16\n"
      "@mesh tile.obj\n"
      "phys: create_geom_trimesh 4 0\n"
      "@callback 3 phys: get_lc_b1\n"
      "phys: register_on_collision 3\n"
      "phys: set_position 1 0 0.4 0\n"
      "@unit 7 -1 -1 first Root Hull second Turret\n"
      "phys: assign_unit 1 7\n"
      "phys: update 0.02\n"
      "@show unit 7\n"
      "@show bone 7 Hull\n"
      "@remove unit 7\n"
      "@null\n"
      "@second 5\n"
      "phys: set_shape_box 1 1 1\n"
      "phys:ver\n"
      "@terrain noise 3 7\n"
      "@terrain flat 2\n"
      "@terrain plane 0.5 0 1\n";
  const std::string scene =
      "terrain.pgm('bump.pgm', 2, 16)\n"
      "include('world.phys')\n"
      "phys('build_ground 64 64 16')\n"
      "mesh('tile.obj')\n"
      "phys('create_geom_trimesh 4 0')\n"
      "callback(3, 'phys: get_lc_b1')\n"
      "phys('register_on_collision 3')\n"
      "phys('set_position 1 0 0.4 0')\n"
      "unit(7, -1, -1, {'Root', 'Hull'}, {'Turret'})\n"
      "phys('assign_unit 1 7')\n"
      "phys('update 0.02')\n"
      "show_unit(7)\n"
      "show_bone(7, 'Hull')\n"
      "remove_unit(7)\n"
      "null()\n"
      "second(5)\n"
      "phys('set_shape_box 1 1 1')\n"
      "host('phys:ver')\n"
      "terrain.noise(3, 7)\n"
      "terrain.flat(2)\n"
      "terrain.plane(0.5, 0, 1)\n";
  // One plug-in at a time: the simulated game that is made last is the one it serves.
  std::string printed, notices;
  {
    Scene phys_run(files);
    ASSERT_EQ(phys_run.run(script, "scene/main.phys"), "");
    printed = phys_run.printed;
    notices = phys_run.notices;
  }
  Scene lua_run(files);
  ASSERT_EQ(lua_run.run(scene, "scene/main.lua"), "");
  EXPECT_EQ(lua_run.printed, printed);
  for (size_t at = notices.find("main.phys"); at != std::string::npos;
       at = notices.find("main.phys", at)) {
    notices.replace(at, 9, "main.lua");
  }
  EXPECT_EQ(lua_run.notices, notices);
  EXPECT_NE(notices.find("scene/main.lua:17: phys: set_shape_box 1 1 1 -> bad value"),
            std::string::npos)
      << notices;
}

// What the functions give back: the reply of a command, a mesh id, the second native's result,
// a unit's place and a bone's fields; an included Lua file's results.
TEST(lua_scene, functions_return_what_they_read) {
  Scene scene({{"scene/tile.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1\n"},
               {"scene/parts.lua", "return 'part', 2 + 3\n"}});
  ASSERT_EQ(scene.run("print(phys('ver'), mesh('tile.obj'), second(5), include('parts.lua'))\n"
                      "unit(7, 3, -4, {'Root'})\n"
                      "print(show_unit(7))\n"
                      "print(select('#', show_bone(7, 'Root')))\n"),
            "");
  EXPECT_EQ(scene.printed,
            "concept-150924\n"
            "0\n"
            "second 5 16\n"
            "concept-150924\t0\t16\tpart\t5\n"
            "unit 7 3.000000 -4.000000\n"
            "3.0\t-4.0\n"
            "bone 7 Root 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
            "7\n");
}

// Failing the 1st, 2nd, ... allocation of a scene (in the libraries' set-up, the scene's code, a
// callback, a terrain function) leaves the scene unmade, stops it with "not enough memory" at a
// line of its own after printing what the full run printed first, or (where Lua collects and
// tries again) changes nothing.
TEST(lua_scene, every_failed_allocation_stops_the_scene_at_a_line) {
  const std::string scene =
      "terrain.height(function(x, y) local t = {x, y} return #t end)\n"
      "phys('init')\n"
      "phys('build_ground 64 64 32')\n"
      "phys('create_body 1') phys('set_shape_sphere 1 0.5') phys('set_position 1 0 3 0')\n"
      "local seen = {}\n"
      "callback(2, function() seen[#seen + 1] = {phys('get_lc_b1')} end)\n"
      "phys('register_on_collision 2')\n"
      "for i = 1, 60 do phys('update 0.02') end\n"
      "print(#seen, tostring(1.5), string.format('%5.2f', 2.5))\n";
  std::string full;
  uint64_t allocations = 0;
  {
    Scene whole;
    ASSERT_EQ(whole.run(scene), "");
    full = whole.printed;
    allocations = whole.lua->allocations();
  }
  ASSERT_GT(allocations, 100u);
  for (uint64_t failing = 1; failing <= allocations; ++failing) {
    Scene cut({}, failing);
    if (!cut.lua) continue;  // failed while the libraries were set up
    std::string message = cut.run(scene);
    if (message.empty()) {
      // Lua collected garbage and tried again, and the allocation passed.
      EXPECT_EQ(cut.printed, full) << failing;
      continue;
    }
    ASSERT_TRUE(message.size() > 17 && message.substr(message.size() - 17) == "not enough memory")
        << failing << ": " << message;
    EXPECT_EQ(message.substr(0, 15), "scene/main.lua:") << failing << ": " << message;
    EXPECT_EQ(full.substr(0, cut.printed.size()), cut.printed) << failing;
  }
}

}  // namespace
}  // namespace phys
