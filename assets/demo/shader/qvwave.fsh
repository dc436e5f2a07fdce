// A ring spreads from the touch, bending the old picture at its front.
varying vec2 v_texCoord;
uniform sampler2D s_TextureMap;
uniform sampler2D s_targetTexture;
uniform vec2 u_TexSize;
uniform vec2 u_TouchXY;
uniform float u_Boundary;
uniform float edge;
uniform float u_Time;

void main() {
    vec2 aspect = vec2(1.0, u_TexSize.y / u_TexSize.x);
    vec2 d = (v_texCoord - u_TouchXY) * aspect;
    float r = length(d);
    float front = u_Time - r;
    vec2 bend = front > 0.0 && front < u_Boundary ? normalize(d) * sin(front / u_Boundary * 3.14159) * 0.02 : vec2(0.0);
    vec4 before = texture2D(s_TextureMap, v_texCoord + bend);
    gl_FragColor = mix(before, texture2D(s_targetTexture, v_texCoord), smoothstep(0.0, edge, front));
}
