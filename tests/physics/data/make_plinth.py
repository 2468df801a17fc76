# Makes plinth.obj beside this file with Blender's own OBJ exporter:
#   blender -b --factory-startup --python tests/physics/data/make_plinth.py
# A 4 by 4 by 1 slab (Blender's Z up; the exporter writes Y up) standing on the ground plane, its
# edges bevelled in two segments, exported triangulated with flat normals and texture coordinates.
import os

import bpy

bpy.ops.object.select_all(action='SELECT')
bpy.ops.object.delete()
bpy.ops.mesh.primitive_cube_add(size=2, location=(0, 0, 0.5))
plinth = bpy.context.active_object
plinth.name = "Plinth"
plinth.scale = (2, 2, 0.5)
bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
bevel = plinth.modifiers.new("Bevel", 'BEVEL')
bevel.width = 0.1
bevel.segments = 2
plinth.select_set(True)
bpy.ops.wm.obj_export(filepath=os.path.join(os.path.dirname(os.path.abspath(__file__)), "plinth.obj"),
                      export_selected_objects=True, export_triangulated_mesh=True,
                      export_normals=True, export_uv=True, export_materials=False,
                      apply_modifiers=True)
