-- A scene with a typo: the second box has two sides.
phys("init")
for id = 1, 2 do
  phys("create_body " .. id)
end
phys("set_shape_box 1 1 1 1")
print("second box", phys("set_shape_box 2 1 1"))
phys("update 0.02")
