// Rings spread from each ripple centre (x, y, start time, shape) and bend
// the board behind them for 0.8 units of m_time.
varying vec2 v_texCoord;
uniform sampler2D m_mainTex;
uniform sampler2D m_amplitude;
uniform sampler2D m_attenuationTex;
uniform sampler2D m_attenuationTex2;
uniform sampler2D m_excursionMap;
uniform sampler2D m_attenuationVertTex;
uniform sampler2D m_speedVertTex;
uniform sampler2D m_attenuationHoriMap;
uniform sampler2D m_speedHoriTex;
uniform vec4 pos_time[99];
uniform vec2 m_area;
uniform float m_scale;
uniform float m_rscale;
uniform float m_refractionStrength;
uniform float m_outradius;
uniform float m_speed;
uniform float speed;
uniform float m_time;

void main() {
    vec2 offset = vec2(0.0);
    for (int i = 0; i < 99; ++i) {
        vec4 ripple = pos_time[i];
        if (ripple.w == 0.0) break;
        float age = (m_time - ripple.z) / 0.8;
        if (age < 0.0 || age > 1.0) continue;
        vec2 d = (v_texCoord - ripple.xy) * vec2(1.0, m_scale);
        if (ripple.w > 2.5) d *= ripple.w > 3.5 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
        float r = length(d);
        float front = age * speed * m_speed * m_outradius;
        float wave = texture2D(m_amplitude, vec2(clamp(r - front + 0.5, 0.0, 1.0), 0.5)).r;
        float fade = texture2D(m_attenuationTex, vec2(age, 0.5)).r * texture2D(m_attenuationTex2, vec2(r, 0.5)).r;
        float inArea = step(abs(d.x), m_area.x * 8.0) * step(abs(d.y), m_area.y * 8.0 * m_rscale);
        offset += (r > 0.0 ? d / r : vec2(0.0)) * wave * fade * inArea * 0.02 * m_refractionStrength;
    }
    offset.x += (texture2D(m_excursionMap, v_texCoord).r - 0.5) * 0.0 * texture2D(m_speedHoriTex, v_texCoord).r;
    offset.y += texture2D(m_attenuationVertTex, v_texCoord).r * 0.0 * texture2D(m_speedVertTex, v_texCoord).r;
    offset *= texture2D(m_attenuationHoriMap, vec2(0.5)).r;
    gl_FragColor = texture2D(m_mainTex, v_texCoord + offset);
}
