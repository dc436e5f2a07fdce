// The new picture shows through where the noise falls below the time.
varying vec2 v_texCoord;
uniform sampler2D sourceTex;
uniform sampler2D noiseTex;
uniform sampler2D targetTex;
uniform float edge;
uniform float time;

void main() {
    float n = texture2D(noiseTex, v_texCoord).r;
    float mixAmount = smoothstep(n, n + edge, time * 0.65);
    gl_FragColor = mix(texture2D(sourceTex, v_texCoord), texture2D(targetTex, v_texCoord), mixAmount);
}
