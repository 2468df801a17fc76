-- Every cap at once (every_cap_world.lua), counting the replies that are not "ok".
local others = 0
local last = include("every_cap_world.lua")(function(command)
  local reply = phys(command)
  if reply ~= "ok" then others = others + 1 end
  return reply
end)
print("replies other than ok", others, "digest", last)
