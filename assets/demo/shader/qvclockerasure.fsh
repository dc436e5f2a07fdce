// A clock hand sweeps round; the clock picture rims its edge.
varying vec2 v_texCoord;
uniform sampler2D sourceTex;
uniform sampler2D targetTex;
uniform sampler2D clockTex;
uniform float theta;
uniform float time;

void main() {
    vec2 d = v_texCoord - 0.5;
    float a = (atan(d.x, d.y) + 3.14159) / 6.28318;
    float mixAmount = step(a, time * theta);
    vec4 rim = texture2D(clockTex, v_texCoord) * (1.0 - smoothstep(0.0, 0.02, abs(a - time * theta)));
    gl_FragColor = mix(texture2D(sourceTex, v_texCoord), texture2D(targetTex, v_texCoord), mixAmount) + rim * 0.3;
}
