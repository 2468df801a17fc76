-- error: lua_error.lua:5: the bridge is gone
phys("init")
local planks = 0
if planks == 0 then
  error("the bridge is gone")
end
