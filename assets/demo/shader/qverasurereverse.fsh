// A soft edge sweeps back across the picture along the direction that mat turns.
varying vec2 v_texCoord;
uniform sampler2D sourceTex;
uniform sampler2D targetTex;
uniform mat4 mat;
uniform float edge;
uniform float time;

void main() {
    float along = (mat * vec4(v_texCoord, 0.0, 1.0)).x;
    float mixAmount = smoothstep(along - edge, along, 1.5 - time * 2.0);
    gl_FragColor = mix(texture2D(targetTex, v_texCoord), texture2D(sourceTex, v_texCoord), mixAmount);
}
