-- A ball rolling down a valley until it hits a goal.
--
-- The game's terrain is a Lua function of the game's (x, y), in game units (128 to a world unit;
-- game y is world z): a valley along z whose floor falls by 0.15 per unit towards +z, with sides
-- that rise as 0.08 x^2. "build_ground" samples it into the plug-in's ground. The ball starts
-- high on the left side at (-4, z = -6) and rolls down, across the floor and back, and on down
-- the valley. The goal is a static box across the floor at z = 6.
--
-- The scene steps until the collision callback reports a contact with the goal's geom id, and
-- reports the frame and the point of the hit.
local function valley(x, z) return 0.08 * x * x - 0.15 * z end
terrain.height(function(game_x, game_y) return 128 * valley(game_x / 128, game_y / 128) end)
phys("init")
phys("build_ground 2048 2048 32")

local ball, goal = 1, 5
phys("create_geom_box " .. goal .. " 2 1 0.4")
phys(string.format("set_geom_position %d 0 %f 6", goal, valley(0, 6) + 0.5))
phys("create_body " .. ball)
phys("set_shape_sphere " .. ball .. " 0.3")
phys(string.format("set_position %d -4 %f -6", ball, valley(-4, -6) + 0.3))

local hit
callback(3, function()
  local g1, g2 = id(phys("get_lc_g1")), id(phys("get_lc_g2"))
  if not hit and (g1 == goal or g2 == goal) then hit = contact(phys("get_last_contact_info")) end
end)
phys("register_on_collision 3")

local frames = 0
while not hit and frames < 1500 do
  phys("update 0.02")
  frames = frames + 1
  if frames % 50 == 0 then print("frame", frames, "ball at", phys("get_position " .. ball)) end
end
print("goal after", frames, "frames, at", hit.x, hit.y, hit.z)
