-- The world that reaches every cap at once, sent through `send` (phys, or a stand-in that sends
-- nothing, for the baseline): a trimesh geom of a million triangles, the mesh library's 48 MiB
-- full, a 4097 x 4097 ground sampled every game unit, 10,000 boxes side by side touching on a
-- floor high above the ground, 10,000 joints chaining them, 10,000 rays down onto them, static
-- boxes up to 150,000 geoms and 256 callbacks; stepped five times. Returns the last reply.

-- A grid mesh of columns x rows quads, two triangles each, with one normal.
local function grid_mesh(columns, rows)
  local lines = {}
  for r = 0, rows do
    for c = 0, columns do
      lines[#lines + 1] = string.format("v %d %d %d", c, (c * 7 + r * 3) % 5, r)
    end
  end
  lines[#lines + 1] = "vn 0 1 0"
  for r = 0, rows - 1 do
    for c = 0, columns - 1 do
      local a = r * (columns + 1) + c + 1
      local b, d = a + 1, a + columns + 1
      local e = d + 1
      lines[#lines + 1] = string.format("f %d//1 %d//1 %d//1", a, d, b)
      lines[#lines + 1] = string.format("f %d//1 %d//1 %d//1", b, d, e)
    end
  end
  return "load_trimesh \n" .. table.concat(lines, "\n")
end

return function(send)
  terrain.noise(64, 7)
  send("init")
  send("build_ground 4096 4096 1")
  local mesh = send(grid_mesh(1000, 500))
  send("create_geom_trimesh 1 " .. (mesh or "0"))
  -- What is left of the library's 48 MiB, at 16 bytes a vertex, 28 a triangle and 128 a mesh.
  local left = 48 * 1024 * 1024 - (128 + 501501 * 16 + 1000000 * 28)
  local rows = (left - 128 - 200 * 16) // (199 * 2 * 28 + 200 * 16) - 1
  send(grid_mesh(199, rows))
  send("create_geom_box 2 200 1 200")
  send("set_geom_position 2 0 99.5 0")
  for i = 1, 10000 do
    local x, z = i % 100 - 50, i // 100 - 50
    send("create_body " .. i)
    send("set_shape_box " .. i .. " 1 1 1")
    send(string.format("set_position %d %d 100.5 %d", i, x, z))
    send(string.format("create_ray %d %d 105 %d 0 -1 0 10", i, x, z))
  end
  for i = 1, 9999 do send("create_ball_joint " .. i .. " " .. (i + 1)) end
  send("create_ball_joint 10000 -1")
  local geoms = 3 + 20000  -- the ground, the trimesh, the floor, the shapes and the rays
  local id = 3
  while geoms < 150000 do
    send("create_geom_box " .. id .. " 1 1 1")
    send(string.format("set_geom_position %d %d -3 %d", id, id % 300 - 150, id // 300 % 300))
    id, geoms = id + 1, geoms + 1
  end
  for i = 1, 256 do send("register_on_collision " .. i) end
  for _ = 1, 5 do send("update 0.02") end
  return send("get_world_digest")
end
