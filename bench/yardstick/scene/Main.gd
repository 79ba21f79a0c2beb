# The scene, built at run time: a skinned body of revolution of 20,000 triangles (100 rings x 100
# segments) on 24 stacked bones with 48 blend shapes, a two-tone material with an outline pass, a
# blob shadow, a room picture and 60 interface pictures; each frame sets three blend shape weights
# and turns one bone, as bench_render_character does.
extends Spatial

const RINGS := 100
const SEGMENTS := 100
const BONES := 24
const SHAPES := 48

var skeleton: Skeleton
var body: MeshInstance
var n := 0
var shape_props := []

func _ready():
	# YARDSTICK_VARIANT: noroom (no room picture, as bench_render_character), noshapes (no blend
	# shapes: Godot 3.2's GLES3 blend shapes draw nothing on llvmpipe); the rest are for debugging.
	var room := not ("noroom" in OS.get_environment("YARDSTICK_VARIANT"))
	var camera := Camera.new()
	camera.fov = 30
	camera.translation = Vector3(0, 0.6, 2.2)
	add_child(camera)
	camera.current = true
	if room:
		add_child(room_picture())
	build_character()
	add_child(blob_shadow())
	add_child(interface())

func build_character():
	var verts := PoolVector3Array()
	var bones := PoolIntArray()
	var weights := PoolRealArray()
	verts.resize((RINGS + 1) * SEGMENTS)
	bones.resize(verts.size() * 4)
	weights.resize(verts.size() * 4)
	var v := 0
	for r in range(RINGS + 1):
		var t := float(r) / RINGS
		var radius := 0.12 + 0.1 * sin(t * PI * 3) * sin(t * PI)
		var b := t * (BONES - 1)
		var lo := int(min(BONES - 2, int(b)))
		var w1 := clamp(b - lo, 0.0, 1.0)
		for s in range(SEGMENTS):
			var a := float(s) / SEGMENTS * 2 * PI
			verts[v] = Vector3(cos(a) * radius, t, sin(a) * radius)
			bones[v * 4] = lo
			bones[v * 4 + 1] = lo + 1
			bones[v * 4 + 2] = 0
			bones[v * 4 + 3] = 0
			weights[v * 4] = 1.0 - w1
			weights[v * 4 + 1] = w1
			weights[v * 4 + 2] = 0.0
			weights[v * 4 + 3] = 0.0
			v += 1
	var indices := PoolIntArray()
	indices.resize(RINGS * SEGMENTS * 6)
	var k := 0
	for r in range(RINGS):
		for s in range(SEGMENTS):
			var i := r * SEGMENTS + s
			var j := r * SEGMENTS + (s + 1) % SEGMENTS
			# Godot's front faces wind clockwise: the reverse of i, k, j.
			indices[k] = i; indices[k + 1] = j; indices[k + 2] = i + SEGMENTS
			indices[k + 3] = j; indices[k + 4] = j + SEGMENTS; indices[k + 5] = i + SEGMENTS
			k += 6
	var normals := smooth_normals(verts, indices)

	var arrays := []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = verts
	arrays[Mesh.ARRAY_NORMAL] = normals
	arrays[Mesh.ARRAY_BONES] = bones
	arrays[Mesh.ARRAY_WEIGHTS] = weights
	arrays[Mesh.ARRAY_INDEX] = indices

	# Each shape pushes one band of rings outwards; Godot keeps whole vertex arrays per shape.
	var mesh := ArrayMesh.new()
	mesh.blend_shape_mode = Mesh.BLEND_SHAPE_MODE_RELATIVE
	var shapes := []
	var band := RINGS / SHAPES + 1
	var zeros := PoolVector3Array()
	zeros.resize(verts.size())
	for i in range(verts.size()):
		zeros[i] = Vector3()
	for sh in range(SHAPES):
		mesh.add_blend_shape("shape%d" % sh)
		# In the relative mode Godot 3 adds weight x shape to the base: a shape holds deltas.
		var sv := PoolVector3Array(zeros)
		if "normalized" in OS.get_environment("YARDSTICK_VARIANT"):
			sv = PoolVector3Array(verts)
		var first_ring := sh * RINGS / SHAPES
		for r in range(first_ring, min(RINGS + 1, first_ring + band)):
			for s in range(SEGMENTS):
				var idx := r * SEGMENTS + s
				sv[idx] = normals[idx] * 0.02
				if "normalized" in OS.get_environment("YARDSTICK_VARIANT"):
					sv[idx] += verts[idx]
		var sa := []
		sa.resize(Mesh.ARRAY_MAX)
		sa[Mesh.ARRAY_VERTEX] = sv
		sa[Mesh.ARRAY_NORMAL] = zeros
		sa[Mesh.ARRAY_BONES] = bones  # the base's format, index aside, is required of each shape
		sa[Mesh.ARRAY_WEIGHTS] = weights
		shapes.append(sa)
	var variant := OS.get_environment("YARDSTICK_VARIANT")
	if "normalized" in variant:
		mesh.blend_shape_mode = Mesh.BLEND_SHAPE_MODE_NORMALIZED
		for sa in shapes:
			sa[Mesh.ARRAY_NORMAL] = normals
	if "noweights" in variant:
		shape_props = ["x"]
	if "nobones" in variant:
		arrays[Mesh.ARRAY_BONES] = null
		arrays[Mesh.ARRAY_WEIGHTS] = null
		for sa in shapes:
			sa[Mesh.ARRAY_BONES] = null
			sa[Mesh.ARRAY_WEIGHTS] = null
	if "noshapes" in variant:
		shapes = []
		for sh in range(SHAPES):
			pass
	if "noshapes" in variant:
		mesh = ArrayMesh.new()
	# Uncompressed: Godot 3.2's blend shape pass (transform feedback) needs float attributes.
	var flags := 0 if not ("compress" in variant) else Mesh.ARRAY_COMPRESS_DEFAULT
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays, shapes, flags)

	var toon := ShaderMaterial.new()
	toon.shader = load("res://toon.shader")
	var outline := ShaderMaterial.new()
	outline.shader = load("res://outline.shader")
	toon.next_pass = outline
	mesh.surface_set_material(0, toon)

	skeleton = Skeleton.new()
	skeleton.name = "Skeleton"
	add_child(skeleton)
	for b in range(BONES):
		skeleton.add_bone("Bone%d" % b)
		if b > 0:
			skeleton.set_bone_parent(b, b - 1)
		skeleton.set_bone_rest(b, Transform(Basis(), Vector3(0, 0.0 if b == 0 else 1.0 / (BONES - 1), 0)))
	var skin := Skin.new()
	for b in range(BONES):
		skin.add_bind(b, Transform(Basis(), Vector3(0, -float(b) / (BONES - 1), 0)))
	body = MeshInstance.new()
	body.name = "Body"
	body.mesh = mesh
	if "noskin" in variant or "nobones" in variant:
		add_child(body)
		body.skeleton = NodePath()
	else:
		body.skin = skin
		skeleton.add_child(body)
		body.skeleton = NodePath("..")
	for sh in range(mesh.get_blend_shape_count() if shape_props.size() == 0 else 0):
		shape_props.append("blend_shapes/shape%d" % sh)
	print("triangles %d" % (indices.size() / 3))
	print("blend_shapes %d" % mesh.get_blend_shape_count())

func smooth_normals(verts: PoolVector3Array, indices: PoolIntArray) -> PoolVector3Array:
	var acc := []
	acc.resize(verts.size())
	for i in range(verts.size()):
		acc[i] = Vector3()
	for f in range(0, indices.size(), 3):
		var a := indices[f]; var b := indices[f + 1]; var c := indices[f + 2]
		var nrm := (verts[c] - verts[a]).cross(verts[b] - verts[a])
		acc[a] += nrm; acc[b] += nrm; acc[c] += nrm
	var out := PoolVector3Array()
	out.resize(verts.size())
	for i in range(verts.size()):
		out[i] = acc[i].normalized()
	return out

func texture(w: int, h: int, c0: Color, c1: Color) -> ImageTexture:
	var img := Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	img.lock()
	for y in range(h):
		for x in range(w):
			img.set_pixel(x, y, c0.linear_interpolate(c1, float(x + y) / (w + h)))
	img.unlock()
	var tex := ImageTexture.new()
	tex.create_from_image(img, 0)
	return tex

func room_picture() -> MeshInstance:
	# The room: a picture on a quad behind the character, filling the view.
	var quad := QuadMesh.new()
	quad.size = Vector2(1.6, 2.85)
	var mat := SpatialMaterial.new()
	mat.flags_unshaded = true
	mat.albedo_texture = texture(270, 480, Color(0.85, 0.8, 0.7), Color(0.45, 0.5, 0.6))
	quad.material = mat
	var mi := MeshInstance.new()
	mi.mesh = quad
	mi.translation = Vector3(0, 0.6, -1.0)
	return mi

func blob_shadow() -> MeshInstance:
	var quad := QuadMesh.new()
	quad.size = Vector2(0.6, 0.6)
	var mat := SpatialMaterial.new()
	mat.flags_unshaded = true
	mat.flags_transparent = true
	var img := Image.new()
	img.create(64, 64, false, Image.FORMAT_RGBA8)
	img.lock()
	for y in range(64):
		for x in range(64):
			var d := Vector2(x - 31.5, y - 31.5).length() / 32.0
			img.set_pixel(x, y, Color(0, 0, 0, clamp(1.0 - d, 0.0, 1.0) * 0.5))
	img.unlock()
	var tex := ImageTexture.new()
	tex.create_from_image(img, Texture.FLAG_FILTER)
	mat.albedo_texture = tex
	quad.material = mat
	var mi := MeshInstance.new()
	mi.mesh = quad
	mi.rotation_degrees = Vector3(-90, 0, 0)
	mi.translation = Vector3(0, 0.002, 0)
	return mi

func interface() -> CanvasLayer:
	# 60 pictures of 80 x 40 at 80 % opacity, laid out as bench_render_character's (y up there).
	var layer := CanvasLayer.new()
	var tex := texture(80, 40, Color(1, 1, 1), Color(0.7, 0.8, 1.0))
	for i in range(60):
		var rect := TextureRect.new()
		rect.texture = tex
		rect.modulate = Color(1, 1, 1, 0.8)
		var cx := 270 + (i % 6) * 90 - 225
		var cy := 480 - ((i / 6) * 90 - 400)
		rect.rect_position = Vector2(cx - 40, cy - 20)
		rect.rect_size = Vector2(80, 40)
		rect.mouse_filter = Control.MOUSE_FILTER_IGNORE
		layer.add_child(rect)
	return layer

func _process(_delta):
	# As bench_render_character's frame: three weights and one bone's turn.
	if shape_props.size() == SHAPES:
		body.set(shape_props[n % SHAPES], float(n % 10) / 10.0)
		body.set(shape_props[(n + 7) % SHAPES], 0.6)
		body.set(shape_props[(n + 46) % SHAPES], 0.0)
	skeleton.set_bone_pose(BONES / 2, Transform(Basis(Vector3(0, 0, 1), deg2rad(5 * sin(n * 0.2))), Vector3()))
	n += 1
