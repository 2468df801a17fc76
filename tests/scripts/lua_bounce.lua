-- A ball dropped onto a box, stepped until it rests; a callback counts its contacts with the box.
phys("init")
phys("create_geom_box 9 4 0.2 4")
phys("create_body 1")
phys("set_shape_sphere 1 0.25")
phys("set_position 1 0 3 0")

local touches = 0
callback(5, function()
  if id(phys("get_lc_g2")) == 9 then touches = touches + 1 end
end)
phys("register_on_collision 5")

local steps = 0
repeat
  phys("update 0.02")
  steps = steps + 1
  local _, vy = reals(phys("get_linear_velocity 1"))
until steps > 20 and math.abs(vy) < 0.001
print("at rest after", steps, "steps,", touches, "contacts with the box, at", phys("get_position 1"))
