// Synthesizes the two effect sounds as plain 16-bit mono PCM WAV files
// (format tag 1: Allegro's loader does not accept the extensible header).
//
//   gen_sound OUTDIR
//
//   hit.wav   a burst settles a soul: a soft pop followed by a bell-like chime
//   hit2.wav  a burst hits a wall: a short dull thud
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kRate = 22050;
const double kPi = 3.14159265358979323846;

bool writeWav(const std::string& path, const std::vector<double>& s) {
    std::vector<uint8_t> o;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) o.push_back((v >> (8 * i)) & 255);
    };
    uint32_t dataBytes = s.size() * 2;
    o.insert(o.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    o.insert(o.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    for (double v : s) {
        long q = std::lround(std::max(-1.0, std::min(1.0, v)) * 32767.0);
        put((uint32_t)(int16_t)q & 0xffff, 2);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(o.data(), 1, o.size(), f) == o.size();
    return std::fclose(f) == 0 && ok;
}

// Full scale less 1 dB: headroom for the mixer and for resampling, whose
// overshoot can clip a sound that already touches full scale.
const double kPeak = 0.891;  // -1 dBFS

void normalise(std::vector<double>& s, double peak) {
    double top = 0;
    for (double v : s) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (double& v : s) v *= peak / top;
}

// Deterministic white noise in [-1, 1].
struct Noise {
    uint32_t state = 0x9e3779b9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2 - 1;
    }
};

std::vector<double> chime() {
    const int n = kRate * 55 / 100;
    std::vector<double> s(n);
    // Partials of a small glass bell around E6, tuned to a major triad so the
    // hit sounds rewarding rather than harsh.
    const double f0 = 1318.5;
    const double ratio[4] = {1.0, 1.5, 2.0, 2.52};
    const double amp[4] = {0.55, 0.22, 0.14, 0.06};
    const double decay[4] = {7.0, 10.0, 14.0, 22.0};
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double v = 0;
        for (int k = 0; k < 4; ++k) v += amp[k] * std::exp(-decay[k] * t) * std::sin(2 * kPi * f0 * ratio[k] * t);
        // The pop: a quick downward sweep in the first 40 ms, like a bubble.
        double popPhase = 2 * kPi * (520 * t - 4000 * t * t);
        if (t < 0.04) v += 0.6 * std::sin(popPhase) * std::exp(-t * 90);
        double attack = std::min(1.0, t / 0.003);
        s[i] = 0.7 * v * attack;
    }
    return s;
}

std::vector<double> thud() {
    const int n = kRate * 28 / 100;
    std::vector<double> s(n);
    Noise noise;
    double lp = 0, phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        // A low body falling from 130 to 45 Hz.
        double f = 45 + 85 * std::exp(-t * 25);
        phase += 2 * kPi * f / kRate;
        double body = std::sin(phase) * std::exp(-t * 14);
        // Muffled knock: one-pole low-passed noise, gone in 50 ms.
        lp += 0.08 * (noise.next() - lp);
        double knock = lp * 3.0 * std::exp(-t * 60);
        double attack = std::min(1.0, t / 0.002);
        s[i] = (body * 0.9 + knock) * attack;
    }
    // The knock's noise makes the peak hard to foresee; scaled to a fixed
    // peak, the thud can be loud and still never clip.
    normalise(s, kPeak);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sound OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = writeWav(dir + "/hit.wav", chime());
    ok &= writeWav(dir + "/hit2.wav", thud());
    if (!ok) std::fprintf(stderr, "gen_sound: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
