-- The scene of every_cap.lua with nothing sent: the memory of the runner and the texts alone, to
-- be taken from every_cap.lua's.
include("every_cap_world.lua")(function() return nil end)
print("nothing sent")
