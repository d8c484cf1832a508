// Composes the soundtrack and writes it as an Impulse Tracker module.
//
//   gen_music OUTDIR     -> OUTDIR/clouds.it
//
// Calm and slow: ten chords of warm pads that fade into each other, a soft
// bass that breathes with them and a few bell notes with an echo. Samples
// are synthesized here; the module uses plain sample mode (no instruments),
// so volume shapes are written as volume slides in the patterns.
//
// The song is 5 patterns of 64 rows at 4 rows a second: 80 seconds. It
// loops seamlessly because a chord fades out in the first rows of the next
// chord's pattern, and on the first pass those fade rows act on channels that
// are still silent.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const int kRate = 22050;
const double kMiddleC = 261.6256;  // the pitch of note C-5 (60) at the sample's C5 speed

struct Sample {
    std::string name;
    std::vector<int16_t> data;
    bool loop = false;
    uint32_t loopBegin = 0, loopEnd = 0;
    uint32_t c5speed = kRate;
    int volume = 64;
};

std::vector<int16_t> normalise(const std::vector<double>& v, double peak) {
    double m = 1e-9;
    for (double x : v) m = std::max(m, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = (int16_t)std::lround(v[i] / m * peak * 32767);
    return out;
}

// C5 speed that makes a sample holding a tone of `content` Hz sound at the
// right pitch for the note numbers used in the patterns.
uint32_t c5For(double content) { return (uint32_t)std::lround(kRate * kMiddleC / content); }

// Warm pad: soft harmonics with slightly detuned twins for a slow shimmer.
// Every partial sits on a multiple of 0.5 Hz, so a 2-second loop is seamless.
Sample makePad() {
    const double f0 = 261.5;
    const int n = kRate * 2;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate, s = 0;
        for (int k = 1; k <= 6; ++k) {
            double a = 1.0 / std::pow(k, 1.7);
            s += a * std::sin(2 * kPi * k * f0 * t + k * 0.7);
            s += 0.7 * a * std::sin(2 * kPi * (k * f0 + 0.5 * k) * t + k * 1.9);
        }
        s *= 1.0 + 0.15 * std::sin(2 * kPi * 0.5 * t);
        v[i] = s;
    }
    Sample p;
    p.name = "soft pad";
    p.data = normalise(v, 0.85);
    p.loop = true;
    p.loopBegin = 0;
    p.loopEnd = n;
    p.c5speed = c5For(f0);
    return p;
}

// Glassy bell: a few inharmonic partials, each decaying at its own pace.
Sample makeBell() {
    const double f0 = 523.25;
    const int n = kRate * 5 / 2;
    const double ratio[5] = {1.0, 2.0, 3.01, 4.2, 5.43};
    const double amp[5] = {1.0, 0.45, 0.22, 0.12, 0.06};
    const double decay[5] = {1.1, 1.9, 3.0, 4.4, 6.0};
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate, s = 0;
        for (int k = 0; k < 5; ++k) s += amp[k] * std::exp(-decay[k] * t) * std::sin(2 * kPi * f0 * ratio[k] * t);
        double attack = std::min(1.0, t / 0.004);
        double tail = std::min(1.0, (n - i) / (0.1 * kRate));  // reach silence before the end
        v[i] = s * attack * tail;
    }
    Sample b;
    b.name = "glass bell";
    b.data = normalise(v, 0.8);
    b.c5speed = c5For(f0);
    return b;
}

// Round bass: a sine with a touch of second and third harmonic; 65 whole
// cycles in a one-second loop.
Sample makeBass() {
    const double f0 = 65.0;
    const int n = kRate;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        v[i] = std::sin(2 * kPi * f0 * t) + 0.25 * std::sin(4 * kPi * f0 * t) + 0.08 * std::sin(6 * kPi * f0 * t);
    }
    Sample b;
    b.name = "round bass";
    b.data = normalise(v, 0.85);
    b.loop = true;
    b.loopBegin = 0;
    b.loopEnd = n;
    b.c5speed = c5For(f0);
    return b;
}

// ---------------------------------------------------------------- patterns

const int kChannels = 9;  // 0-2 pad set A, 3-5 pad set B, 6 bell, 7 bell echo, 8 bass
const int kRows = 64;
const int kPatterns = 5;
const int kSpeed = 8;   // ticks per row
const int kTempo = 80;  // 2.5 / 80 s per tick: 0.25 s per row
const int kChordRows = 32;
const int kSongRows = kRows * kPatterns;

const int kNoteCut = 254;
const int kCmdVolSlide = 4;  // effect D

struct Cell {
    int note = -1, sample = 0, vol = -1, cmd = 0, param = 0;
};

struct Song {
    std::vector<Cell> cells = std::vector<Cell>(kSongRows * kChannels);
    Cell& at(int row, int ch) { return cells[(row % kSongRows) * kChannels + ch]; }
};

struct Chord {
    int bass;
    int pad[3];
};

// Notes in MIDI numbering, where 60 is middle C (IT's C-5).
const Chord kChords[10] = {
    {41, {57, 60, 64}},  // Fmaj7
    {43, {59, 62, 64}},  // G6
    {45, {55, 60, 64}},  // Am7
    {40, {55, 59, 62}},  // Em7
    {41, {57, 60, 64}},  // Fmaj7
    {38, {53, 57, 60}},  // Dm7
    {36, {55, 60, 62}},  // Csus2
    {43, {55, 59, 62}},  // G
    {45, {57, 60, 64}},  // Am
    {43, {55, 60, 62}},  // Gsus4, leading back to the start
};

// Bell phrases: (row within the chord, scale step) pairs; steps index the
// chord's pad notes an octave or two up, so the bell never clashes.
struct Bell {
    int row, step, vol;
};
const Bell kPhrases[4][4] = {
    {{4, 2, 34}, {10, 1, 28}, {18, 0, 30}, {-1, 0, 0}},
    {{6, 0, 30}, {14, 2, 34}, {-1, 0, 0}, {-1, 0, 0}},
    {{2, 1, 26}, {8, 2, 32}, {12, 4, 30}, {22, 3, 28}},
    {{10, 3, 32}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
};

void compose(Song& song) {
    const int padVol = 0, padRiseRows = 5, padFallRows = 6;
    for (int c = 0; c < 10; ++c) {
        int start = c * kChordRows;
        int set = (c % 2) * 3;
        const Chord& ch = kChords[c];
        for (int v = 0; v < 3; ++v) {
            int chan = set + v;
            Cell& on = song.at(start, chan);
            on.note = ch.pad[v];
            on.sample = 1;
            on.vol = padVol;
            // Fade in by sliding up 1 per tick (7 per row at speed 8).
            for (int r = 0; r < padRiseRows; ++r) {
                song.at(start + r, chan).cmd = kCmdVolSlide;
                song.at(start + r, chan).param = 0x10;
            }
            // Fade out under the next chord, then cut the voice.
            for (int r = 0; r < padFallRows; ++r) {
                Cell& f = song.at(start + kChordRows + r, chan);
                f.cmd = kCmdVolSlide;
                f.param = 0x01;
            }
            song.at(start + kChordRows + padFallRows, chan).note = kNoteCut;
        }
        // Bass: a gentle swell at the chord, gone before the next one.
        Cell& b = song.at(start, 8);
        b.note = ch.bass;
        b.sample = 3;
        b.vol = 12;
        for (int r = 0; r < 3; ++r) {
            song.at(start + r, 8).cmd = kCmdVolSlide;
            song.at(start + r, 8).param = 0x10;
        }
        for (int r = 22; r < 28; ++r) {
            song.at(start + r, 8).cmd = kCmdVolSlide;
            song.at(start + r, 8).param = 0x01;
        }
        // Bells, with an echo three rows later on the other side.
        const Bell* phrase = kPhrases[(c * 3 + 1) % 4];
        for (int k = 0; k < 4 && phrase[k].row >= 0; ++k) {
            int row = start + phrase[k].row;
            if (row + 3 >= kSongRows) continue;  // an echo may not spill over the loop
            int note = ch.pad[phrase[k].step % 3] + 12 * (1 + phrase[k].step / 3);
            Cell& n = song.at(row, 6);
            n.note = note;
            n.sample = 2;
            n.vol = phrase[k].vol;
            Cell& e = song.at(row + 3, 7);
            e.note = note;
            e.sample = 2;
            e.vol = phrase[k].vol * 4 / 10;
        }
    }
}

std::vector<uint8_t> packPattern(Song& song, int pattern) {
    std::vector<uint8_t> d;
    for (int r = 0; r < kRows; ++r) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const Cell& c = song.at(pattern * kRows + r, ch);
            uint8_t mask = 0;
            if (c.note >= 0) mask |= 1;
            if (c.sample > 0) mask |= 2;
            if (c.vol >= 0) mask |= 4;
            if (c.cmd > 0) mask |= 8;
            if (!mask) continue;
            d.push_back((ch + 1) | 0x80);  // always send a fresh mask: simple and valid
            d.push_back(mask);
            if (mask & 1) d.push_back(c.note);
            if (mask & 2) d.push_back(c.sample);
            if (mask & 4) d.push_back(c.vol);
            if (mask & 8) {
                d.push_back(c.cmd);
                d.push_back(c.param);
            }
        }
        d.push_back(0);
    }
    return d;
}

struct Writer {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(v & 255); }
    void u16(int v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xffff); u16(v >> 16); }
    void str(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? s[i] : 0);
    }
    void put32At(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_music OUTDIR\n");
        return 2;
    }
    std::vector<Sample> samples = {makePad(), makeBell(), makeBass()};
    Song song;
    compose(song);

    Writer w;
    w.str("IMPM", 4);
    w.str("Clouds", 26);
    w.u8(4);   // rows per beat (editor highlight)
    w.u8(16);  // rows per measure
    const int orders = kPatterns + 1;
    w.u16(orders);
    w.u16(0);  // no instruments: sample mode
    w.u16(samples.size());
    w.u16(kPatterns);
    w.u16(0x0214);  // made with / compatible with IT 2.14
    w.u16(0x0214);
    w.u16(0x09);  // stereo, linear slides
    w.u16(0);
    w.u8(128);  // global volume
    w.u8(48);   // mixing volume
    w.u8(kSpeed);
    w.u8(kTempo);
    w.u8(128);  // stereo separation
    w.u8(0);
    w.u16(0);  // no message
    w.u32(0);
    w.u32(0);
    // Channel panning: pads spread left and right, bells apart, bass centred.
    const int pan[kChannels] = {18, 32, 46, 22, 32, 42, 20, 44, 32};
    for (int ch = 0; ch < 64; ++ch) w.u8(ch < kChannels ? pan[ch] : 32 | 128);
    for (int ch = 0; ch < 64; ++ch) w.u8(64);
    for (int p = 0; p < kPatterns; ++p) w.u8(p);
    w.u8(255);  // end of song: play restarts at the first order
    size_t sampleOffsets = w.b.size();
    for (size_t i = 0; i < samples.size(); ++i) w.u32(0);
    size_t patternOffsets = w.b.size();
    for (int i = 0; i < kPatterns; ++i) w.u32(0);

    std::vector<size_t> dataPointerAt;
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        w.put32At(sampleOffsets + 4 * i, w.b.size());
        w.str("IMPS", 4);
        w.str("CLOUDS" + std::to_string(i + 1) + ".RAW", 12);
        w.u8(0);
        w.u8(64);  // global volume of the sample
        w.u8(0x01 | 0x02 | (s.loop ? 0x10 : 0));  // has data, 16-bit, loop
        w.u8(s.volume);
        w.str(s.name, 26);
        w.u8(0x01);  // signed samples
        w.u8(32);    // default pan, not enabled
        w.u32(s.data.size());
        w.u32(s.loopBegin);
        w.u32(s.loopEnd);
        w.u32(s.c5speed);
        w.u32(0);
        w.u32(0);
        dataPointerAt.push_back(w.b.size());
        w.u32(0);
        w.u32(0);  // no auto-vibrato
    }
    for (int p = 0; p < kPatterns; ++p) {
        w.put32At(patternOffsets + 4 * p, w.b.size());
        std::vector<uint8_t> packed = packPattern(song, p);
        w.u16(packed.size());
        w.u16(kRows);
        w.u32(0);
        w.b.insert(w.b.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        w.put32At(dataPointerAt[i], w.b.size());
        for (int16_t v : samples[i].data) w.u16((uint16_t)v);
    }

    std::string path = std::string(argv[1]) + "/clouds.it";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(w.b.data(), 1, w.b.size(), f) != w.b.size()) {
        std::fprintf(stderr, "gen_music: cannot write %s\n", path.c_str());
        if (f) std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
