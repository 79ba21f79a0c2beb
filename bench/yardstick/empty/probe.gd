# The probe: reports the first drawn frame (after its buffer swap, frame_post_draw) as wall time on
# standard error, then, after 60 warm-up frames, 600 frame intervals (OS.get_ticks_usec() between
# _process calls), the draw of each frame (frame_pre_draw to frame_post_draw: the render and the
# swap) and Performance.TIME_PROCESS; quits once bench/yardstick/run has had time to read its resident
# memory (MIN_LIFE_MS after the first frame). YARDSTICK_SHOT=file.png saves the last measured frame.
extends Node

const WARMUP := 60
const FRAMES := 600
const MIN_LIFE_MS := 6500

var first := true
var n := 0
var last_us := 0
var pre_us := 0
var deltas := []
var draws := []
var process_s := []
var first_ms := 0

func _ready():
	OS.vsync_enabled = false
	VisualServer.connect("frame_pre_draw", self, "_pre_draw")
	VisualServer.connect("frame_post_draw", self, "_post_draw")

func _pre_draw():
	pre_us = OS.get_ticks_usec()

func _post_draw():
	if first:
		first = false
		first_ms = OS.get_ticks_msec()
		printerr("first-frame %.3f" % (OS.get_system_time_msecs() / 1000.0))
		print("driver %s" % OS.get_video_driver_name(OS.get_current_video_driver()))
		print("vsync %s" % OS.vsync_enabled)
	elif n > WARMUP and n <= WARMUP + FRAMES:
		draws.append((OS.get_ticks_usec() - pre_us) / 1000.0)

func _process(_delta):
	var now := OS.get_ticks_usec()
	if not first:
		n += 1
		if n > WARMUP and n <= WARMUP + FRAMES:
			deltas.append((now - last_us) / 1000.0)
			process_s.append(Performance.get_monitor(Performance.TIME_PROCESS) * 1000.0)
		if n == WARMUP + FRAMES:
			report("frame", deltas)
			report("draw", draws)
			report("time_process", process_s)
			print("frames_counted %d" % deltas.size())
			var shot = OS.get_environment("YARDSTICK_SHOT")
			if shot != "":
				var img = get_viewport().get_texture().get_data()
				img.flip_y()
				img.save_png(shot)
		if n > WARMUP + FRAMES and OS.get_ticks_msec() - first_ms > MIN_LIFE_MS:
			print("done")
			get_tree().quit()
	last_us = now

func report(name, v):
	v.sort()
	print("%s_ms_p50 %.3f" % [name, pct(v, 50)])
	print("%s_ms_p99 %.3f" % [name, pct(v, 99)])
	print("%s_ms_worst %.3f" % [name, v[v.size() - 1]])

func pct(v, p):
	var k := int(ceil(p / 100.0 * v.size())) - 1
	return v[clamp(k, 0, v.size() - 1)]
