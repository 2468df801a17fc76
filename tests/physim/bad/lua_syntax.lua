-- error: lua_syntax.lua:3: 'then' expected near 'phys'
phys("init")
if true phys("update 0.02") end
