-- A catapult whose release a collision callback decides.
--
-- The bucket, a flat box (1 wide, 0.6 deep), carries a ball whose rotation is frozen, so that it
-- sticks to the bucket instead of rolling off. Every frame the scene drives the bucket up and
-- forward at (0, 6, 4). Two small static boxes, the stops, stand above the path at x = -0.5 and
-- x = 0.5, far enough apart for the ball to pass between them but not the bucket.
--
-- A Lua function is the collision callback. It runs inside "update", in the middle of its collide
-- pass, for every recorded contact, and filters them by id: when the bucket meets a stop it
-- releases the ball (the bucket stops, the ball may turn again) and the scene stops driving;
-- when, after that, the ball meets the ground (body 0, geom 0), the flight is over.
terrain.flat(0)
phys("init")
phys("build_ground 2048 2048 64")

local bucket, ball = 2, 3
local stops = {[8] = -0.5, [9] = 0.5}
phys("create_body " .. bucket)
phys("set_shape_box " .. bucket .. " 1 0.1 0.6")
phys("set_position " .. bucket .. " 0 0.5 0")
phys("create_body " .. ball)
phys("set_shape_sphere " .. ball .. " 0.15")
phys("set_position " .. ball .. " 0 0.7 0")
phys("freeze_rotations " .. ball .. " 1")
for stop, x in pairs(stops) do
  phys("create_geom_box " .. stop .. " 0.2 0.2 0.2")
  phys(string.format("set_geom_position %d %f 2.5 1.2", stop, x))
end

local frame, released, landed = 0, nil, nil
callback(7, function()
  local b1, b2 = id(phys("get_lc_b1")), id(phys("get_lc_b2"))
  local g1, g2 = id(phys("get_lc_g1")), id(phys("get_lc_g2"))
  if not released and ((b1 == bucket and stops[g2]) or (b2 == bucket and stops[g1])) then
    released = frame
    phys("set_linear_vel " .. bucket .. " 0 0 0")
    phys("freeze_rotations " .. ball .. " 0")
    print("released at frame", frame, "ball velocity", phys("get_linear_velocity " .. ball))
  elseif released and not landed and b1 + b2 == ball and g1 + g2 == 0 then
    landed = frame
    local c = contact(phys("get_last_contact_info"))
    print("landed at frame", frame, "at", c.x, c.z)
  end
end)
phys("register_on_collision 7")

for f = 1, 200 do
  frame = f
  if not released then phys("set_linear_vel " .. bucket .. " 0 6 4") end
  phys("update 0.02")
  if landed then break end
end
print("flight", released and landed and landed - released, "frames")
print("ball", phys("get_position " .. ball))
