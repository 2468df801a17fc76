-- error: lua_sandbox.lua:3: attempt to index a nil value (global 'io')
-- Scenes read only the files physim opens for them.
local f = io.open("secret.txt")
