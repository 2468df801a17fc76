-- What a Lua scene could see differently from run to run or between the builds, printed: the
-- order of pairs() over string keys and over table keys, numbers as text, formats, the random
-- generator from its fixed seed, sines and cosines, a weak table after the collections that run
-- at fixed points, a sort with equal keys, numbers read from text, and a callback's view.
local words = {}
for _, w in ipairs({"box", "ball", "rope", "plank", "bridge", "goal", "arm", "z", "aa", "walker"}) do
  words[w] = #w
end
local order = {}
for k in pairs(words) do order[#order + 1] = k end
print("string keys", table.concat(order, " "))
local objects, made = {}, {}
for i = 1, 40 do
  local t = {i = i}
  objects[t] = i
  made[i] = t
end
objects[print], objects[phys] = "print", "phys"
local seen = {}
for _, v in pairs(objects) do seen[#seen + 1] = tostring(v) end
print("table keys", table.concat(seen, " "))
print("numbers", 1 / 3, 0.1 + 0.2, 2 ^ 60, 2 ^ -3, 1e300 * 1e10, -(0 / 0), -0.0, 2 ^ 63, 1e15, 1e16)
print("formats", string.format("%.3f %10.4e %-8g| %+.17g %a %5.1f %x %q %g %.0f", 2 / 3,
                               12345.678, 1e-5, 0.1, 1.0, -2.25, 255, 1 / 3, 1e100, 0.5))
print("random", math.random(1, 1000000), math.random(), math.random(6))
math.randomseed(42)
print("reseeded", math.random(1, 1000000))
print("trig", math.sin(0.5), math.cos(2), math.sin(1e6), math.sqrt(2), math.pi)
print("read", tonumber("0x1p-2"), tonumber("  12.5e1  "), tonumber("1e400"), tonumber("0.1"),
      7 // 2, 7.5 % 2, -7 // 2.0, math.tointeger(3.0), 10 / 4)
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
weak[made[1]] = 2
for i = 1, 300000 do local _ = {i} end
local left = 0
for _ in pairs(weak) do left = left + 1 end
print("weak keys left", left)
local sorted = {}
for i = 1, 200 do sorted[i] = {key = i % 7, i = i} end
table.sort(sorted, function(a, b) return a.key < b.key end)
local firsts = {}
for i = 1, 12 do firsts[i] = sorted[i].i end
print("sorted", table.concat(firsts, " "))
print("objects", tostring({}), tostring(print), string.format("%p", {}))
local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
print("coroutine", co(1), co(10))

phys("init")
phys("create_body 1")
phys("set_shape_sphere 1 0.5")
phys("set_position 1 0 1.2 0")
phys("set_linear_vel 1 0.3 0 0.1")
phys("create_geom_box 2 4 0.2 4")
local contacts = 0
callback(4, function(handle)
  contacts = contacts + 1
  local c = contact(phys("get_last_contact_info"))
  if contacts % 5 == 1 then print("callback", handle, c.b1, c.b2, c.y, c.depth) end
end)
phys("register_on_collision 4")
for i = 1, 20 do phys("update 0.02") end
print("contacts", contacts, phys("get_position 1"), phys("get_world_digest"))
