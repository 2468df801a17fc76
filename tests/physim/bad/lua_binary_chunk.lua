-- error: lua_binary_chunk.lua:3: attempt to load a binary chunk (mode is 't')
-- Binary chunks could do anything to the interpreter: only text loads.
assert(load("\27Lua\84\0"))
