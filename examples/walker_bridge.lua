-- A walker that follows its ground ray over a rope bridge.
--
-- Between two cliffs (static boxes whose tops are at height 0, one ending at z = -2, the other
-- beginning at z = 2) hangs a bridge of eight planks, each a body joined to the next; the first
-- and the last are held where they are by a joint with the static world. The planks sag under
-- their own weight and under the walker's.
--
-- The walker is a capsule with frozen rotation. Every frame it casts a ray straight down from its
-- centre, 0.7 long (its bottom is 0.3 below the centre): while the ray meets ground it walks on
-- at 3 units/s along +z, keeping the vertical velocity it has, so that it still falls and climbs
-- with the planks under it; when the ray meets nothing it stops steering and falls. Friction
-- takes a share of each step's speed from a frozen body, as it would from one that rolled: on a
-- level floor this capsule keeps 1.59 units/s of the 3 it sets. The scene
-- reads every reply it needs: the walker's position for the ray, the hit for the decision, the
-- velocity to keep.
phys("init")
for id, z in pairs({[1] = -4, [2] = 4}) do
  phys("create_geom_box " .. id .. " 3 2 4")
  phys(string.format("set_geom_position %d 0 -1 %d", id, z))
end

local first_plank, planks = 11, 8
for i = 0, planks - 1 do
  local id = first_plank + i
  phys("create_body " .. id)
  phys("set_shape_box " .. id .. " 1.2 0.1 0.5")
  phys(string.format("set_position %d 0 -0.05 %g", id, -1.75 + 0.5 * i))
end
-- An id without a body (99) stands for the static world.
phys("create_ball_joint " .. first_plank .. " 99")
for i = 0, planks - 2 do
  phys(string.format("create_ball_joint %d %d", first_plank + i, first_plank + i + 1))
end
phys("create_ball_joint " .. first_plank + planks - 1 .. " 99")

local walker = 1
phys("create_body " .. walker)
phys("set_shape_capsule " .. walker .. " 0.3 0.4")
phys("freeze_rotations " .. walker .. " 1")
phys("set_position " .. walker .. " 0 0.32 -4")
-- Its own ray must not see the walker.
phys("add_ignore_body_by_rays " .. walker)

local reach, ray = 0.7, 1
for frame = 1, 150 do
  local x, y, z = reals(phys("get_position " .. walker))
  -- A ray cannot be moved: the old one goes and a new one starts at the walker's centre.
  phys("remove_ray " .. ray)
  phys(string.format("create_ray %d %f %f %f 0 -1 0 %f", ray, x, y, z, reach))
  local hit = phys("test_ray_against_world " .. ray)
  if reals(hit) then
    local _, vy = reals(phys("get_linear_velocity " .. walker))
    phys(string.format("set_linear_vel %d 0 %f 3", walker, vy))
  end
  phys("update 0.04")
  if frame % 10 == 0 then print("frame", frame, "walker at", x, y, z, "ground", hit) end
  if frame == 50 then snapshot("out/walker_bridge.svg") end
  if z > 3.5 then
    print("across after", frame, "frames")
    break
  end
end
print("walker", phys("get_position " .. walker))
