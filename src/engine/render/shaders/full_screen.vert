// One triangle over the whole viewport, from gl_VertexID alone; v_Uv runs 0..1 across the viewport.
out vec2 v_Uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_Uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
