// The blurred bright part, scaled, to be added onto the frame (alpha untouched).
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform float u_Intensity;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(u_Source, v_Uv).rgb * u_Intensity, 0.0);
}
