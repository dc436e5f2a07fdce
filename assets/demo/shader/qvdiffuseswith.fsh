// The new picture grows out of the middle as a circle.
varying vec2 v_texCoord;
uniform sampler2D sourceTex;
uniform sampler2D targetTex;
uniform vec2 u_TexSize;
uniform float edge;
uniform float time;

void main() {
    vec2 p = (v_texCoord - 0.5) * vec2(1.0, u_TexSize.y / u_TexSize.x);
    float mixAmount = 1.0 - smoothstep(time - edge, time, length(p));
    gl_FragColor = mix(texture2D(sourceTex, v_texCoord), texture2D(targetTex, v_texCoord), mixAmount);
}
