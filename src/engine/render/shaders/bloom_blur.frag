// Nine-tap Gaussian along u_Step, through linear sampling (five fetches).
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform vec2 u_Step;
out vec4 fragColor;
void main() {
  vec3 c = texture(u_Source, v_Uv).rgb * 0.227027;
  c += (texture(u_Source, v_Uv + u_Step * 1.384615).rgb + texture(u_Source, v_Uv - u_Step * 1.384615).rgb) * 0.316216;
  c += (texture(u_Source, v_Uv + u_Step * 3.230769).rgb + texture(u_Source, v_Uv - u_Step * 3.230769).rgb) * 0.070270;
  fragColor = vec4(c, 1.0);
}
