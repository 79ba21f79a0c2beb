// The bright part of the frame at half size: four taps average the full-size source.
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform vec2 u_Texel;
uniform float u_Threshold;
out vec4 fragColor;
void main() {
  vec3 c = (texture(u_Source, v_Uv + u_Texel * vec2(-0.5, -0.5)).rgb + texture(u_Source, v_Uv + u_Texel * vec2(0.5, -0.5)).rgb +
            texture(u_Source, v_Uv + u_Texel * vec2(-0.5, 0.5)).rgb + texture(u_Source, v_Uv + u_Texel * vec2(0.5, 0.5)).rgb) * 0.25;
  float luminance = dot(c, vec3(0.2126, 0.7152, 0.0722));
  float keep = max(luminance - u_Threshold, 0.0) / max(1.0 - u_Threshold, 0.0001);
  fragColor = vec4(c * min(keep, 1.0), 1.0);
}
