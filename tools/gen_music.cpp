// Composes the soundtrack and writes it as an Impulse Tracker module.
//
//   gen_music OUTDIR     -> OUTDIR/clouds.it
//
// Calm, but not wallpaper: a song of ten eight-bar sections at 84 beats a
// minute, 80 bars and about 3 minutes 49 seconds before it comes round
// again. Two tunes take turns on different instruments and in different
// registers (an electric piano in the middle, glass bells high up, a bass
// line low down in the bridge), over warm pads, plucked arpeggios and a
// soft kit of kick, shaker and rim. The sections:
//
//   1 intro       pads and drifting bells; the shaker comes in halfway
//   2 theme A     the piano tune, bass, kick and shaker
//   3 theme A'    the tune's answer over new chords, arpeggios, rim
//   4 bridge      in D minor: the bass sings, rim and a soft shaker, no
//                 tune on top
//   5 theme B     the bells take a new tune an octave up, arpeggios
//   6 theme B'    the piano takes it back, then the answer returns
//   7 breakdown   no drums: pads, and the first tune as a music box
//   8 theme A     the piano with plucked doubling an octave up
//   9 climax      the answer an octave up, bells doubling, all drums
//  10 outro       back to pads and bells, ending on a chord that leads
//                 into the intro
//
// Samples are synthesized here; the module uses plain sample mode (no
// instruments), so volume shapes are written as volume slides in the
// patterns or baked into the samples (piano, bells, plucks and drums
// decay by themselves). Voices that may still ring when the next note
// comes take turns over a few channels, so no note is cut off loud.
//
// The song loops seamlessly: a pad chord fades out in the first rows of
// the next bar, and on the first pass those fade rows act on channels that
// are still silent. Every note starts before the end; only fades wrap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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

Sample oneShot(const std::string& name, const std::vector<double>& v, double peak, double content) {
    Sample s;
    s.name = name;
    s.data = normalise(v, peak);
    s.c5speed = content > 0 ? c5For(content) : kRate;
    return s;
}

Sample looped(const std::string& name, const std::vector<double>& v, double peak, double content) {
    Sample s = oneShot(name, v, peak, content);
    s.loop = true;
    s.loopBegin = 0;
    s.loopEnd = v.size();
    return s;
}

// Fades a one-shot sample to silence over its last `seconds`, so that its
// end is never a click.
void fadeTail(std::vector<double>& v, double seconds) {
    const double n = seconds * kRate;
    for (size_t i = 0; i < v.size(); ++i) v[i] *= std::min(1.0, (v.size() - i) / n);
}

// Deterministic white noise in [-1, 1].
struct Noise {
    uint32_t state = 0x2545f491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2 - 1;
    }
};

// Warm pad: soft harmonics with slightly detuned twins for a slow shimmer.
// Every partial sits on a multiple of 0.5 Hz, so a 2-second loop is seamless.
Sample makePad() {
    const double f0 = 261.5;
    const int n = kRate * 2;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate, s = 0;
        for (int k = 1; k <= 12; ++k) {
            double a = 1.0 / std::pow(k, 1.5);
            s += a * std::sin(2 * kPi * k * f0 * t + k * 0.7);
            s += 0.7 * a * std::sin(2 * kPi * (k * f0 + 0.5 * k) * t + k * 1.9);
        }
        s *= 1.0 + 0.15 * std::sin(2 * kPi * 0.5 * t);
        v[i] = s;
    }
    return looped("soft pad", v, 0.85, f0);
}

// Glassy bell: a few inharmonic partials, each decaying at its own pace.
Sample makeBell() {
    const double f0 = 523.25;
    const int n = kRate * 2;
    const double ratio[5] = {1.0, 2.0, 3.01, 4.2, 5.43};
    const double amp[5] = {1.0, 0.45, 0.22, 0.12, 0.06};
    const double decay[5] = {1.3, 2.1, 3.2, 4.6, 6.0};
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate, s = 0;
        for (int k = 0; k < 5; ++k) s += amp[k] * std::exp(-decay[k] * t) * std::sin(2 * kPi * f0 * ratio[k] * t);
        v[i] = s * std::min(1.0, t / 0.004);
    }
    fadeTail(v, 0.1);
    return oneShot("glass bell", v, 0.8, f0);
}

// Round bass: a sine with a touch of second and third harmonic; 65 whole
// cycles in a one-second loop.
Sample makeBass() {
    const double f0 = 65.0;
    const int n = kRate;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        v[i] = std::sin(2 * kPi * f0 * t) + 0.3 * std::sin(4 * kPi * f0 * t) + 0.12 * std::sin(6 * kPi * f0 * t) +
               0.05 * std::sin(8 * kPi * f0 * t);
    }
    return looped("round bass", v, 0.85, f0);
}

// Electric piano: two-operator FM whose brightness falls as the note
// decays, plus a quick tine an octave and a fifth up for the strike.
Sample makePiano() {
    const double f0 = 523.25;
    const int n = kRate * 2;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double index = 0.4 + 1.8 * std::exp(-t * 5);
        double body = std::sin(2 * kPi * f0 * t + index * std::sin(2 * kPi * f0 * t));
        double tine = 0.25 * std::exp(-t * 14) * std::sin(2 * kPi * 3 * f0 * t);
        v[i] = (body * std::exp(-t * 1.4) + tine) * std::min(1.0, t / 0.003);
    }
    fadeTail(v, 0.15);
    return oneShot("electric piano", v, 0.8, f0);
}

// Plucked string: harmonics that start bright and die the faster the
// higher they are.
Sample makePluck() {
    const double f0 = 523.25;
    const int n = kRate * 6 / 5;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate, s = 0;
        for (int k = 1; k <= 12; ++k) s += std::exp(-t * (2.5 + 1.2 * k)) * std::sin(2 * kPi * k * f0 * t + k) / k;
        v[i] = s * std::min(1.0, t / 0.002);
    }
    fadeTail(v, 0.1);
    return oneShot("pluck", v, 0.8, f0);
}

// Soft kick: a sine falling from 110 to 48 Hz.
Sample makeKick() {
    const int n = kRate * 35 / 100;
    std::vector<double> v(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        phase += 2 * kPi * (48 + 62 * std::exp(-t * 30)) / kRate;
        v[i] = std::sin(phase) * std::exp(-t * 9) * std::min(1.0, t / 0.002);
    }
    fadeTail(v, 0.05);
    return oneShot("soft kick", v, 0.85, 0);
}

// Shaker: bright noise in a quick swell and fall. Most of the song's air
// above 2 kHz comes from here.
Sample makeShaker() {
    const int n = kRate * 12 / 100;
    std::vector<double> v(n);
    Noise noise;
    double last = 0, lp = 0;
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double x = noise.next();
        double hp = x - last;  // tilts the noise toward the highs
        last = x;
        lp += 0.6 * (hp - lp);  // and takes off the harshest top
        v[i] = lp * std::min(1.0, t / 0.012) * std::exp(-t * 25);
    }
    fadeTail(v, 0.02);
    return oneShot("shaker", v, 0.7, 0);
}

// Rim click: a short wooden knock.
Sample makeRim() {
    const int n = kRate / 10;
    std::vector<double> v(n);
    Noise noise;
    for (int i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double tone = std::sin(2 * kPi * 1700 * t) * 0.8 + std::sin(2 * kPi * 820 * t) * 0.5;
        v[i] = (tone + 0.4 * noise.next()) * std::exp(-t * 60);
    }
    fadeTail(v, 0.02);
    return oneShot("rim", v, 0.75, 0);
}

// Sample numbers in the module, from 1.
enum { kPad = 1, kBell, kBass, kPiano, kPluck, kKick, kShaker, kRim };

// ---------------------------------------------------------------- patterns

// Channels: two sets of three pad voices that take turns by the bar, and
// groups for the voices that ring on.
struct Group {
    int first, count;
};
// As many channels to a group as its notes need to ring out: no note
// cuts off one that is still sounding.
const Group kPadsA = {0, 3}, kPadsB = {3, 3};
const Group kLead = {6, 4}, kLeadEcho = {kLead.first + kLead.count, 4};
const Group kBells = {kLeadEcho.first + kLeadEcho.count, 3}, kBellEcho = {kBells.first + kBells.count, 3};
const Group kArp = {kBellEcho.first + kBellEcho.count, 5};
const Group kBassLine = {kArp.first + kArp.count, 2};
const int kKickCh = kBassLine.first + kBassLine.count, kShakerCh = kKickCh + 1, kRimCh = kKickCh + 2;
const int kChannels = kRimCh + 1;

const int kRows = 64;
const int kBarRows = 16;  // four beats of four rows
const int kBars = 80;
const int kSongRows = kBars * kBarRows;
const int kPatterns = kSongRows / kRows;
const int kSpeed = 6;   // ticks per row
const int kTempo = 84;  // 2.5 / 84 s per tick: 84 beats a minute at four rows a beat
const double kRowSeconds = 2.5 * kSpeed / kTempo;

const int kNoteCut = 254;
const int kCmdVolSlide = 4;  // effect D

// Channel panning (0 left, 64 right): pads spread wide, each echo across
// from its voice, bass and kick in the middle, shaker and rim a little
// apart; the voices of a group sit close together around its place.
int panOf(int ch) {
    static const int kPads[6] = {18, 32, 46, 22, 32, 42};
    if (ch < 6) return kPads[ch];
    const struct {
        Group g;
        int centre;
    } kPlaces[] = {{kLead, 28}, {kLeadEcho, 44}, {kBells, 22}, {kBellEcho, 42}, {kArp, 38}, {kBassLine, 32}};
    for (const auto& p : kPlaces)
        if (ch >= p.g.first && ch < p.g.first + p.g.count) return p.centre - 3 + 6 * (ch - p.g.first) / p.g.count;
    return ch == kShakerCh ? 40 : ch == kRimCh ? 26 : 32;
}

struct Cell {
    int note = -1, sample = 0, vol = -1, cmd = 0, param = 0;
};

struct Song {
    explicit Song(const std::vector<Sample>& s) : samples(s) {}
    const std::vector<Sample>& samples;
    std::vector<Cell> cells = std::vector<Cell>(static_cast<size_t>(kSongRows) * kChannels);
    std::vector<int> turn = std::vector<int>(kChannels, 0);
    std::vector<int> busyUntil = std::vector<int>(kChannels, 0);  // the row from which a channel is free
    Cell& at(int row, int ch) { return cells[(row % kSongRows) * kChannels + ch]; }

    // How many rows a one-shot sample rings at a note: the higher the note,
    // the faster it plays.
    int ringRows(int sample, int note) const {
        const Sample& s = samples[sample - 1];
        double rate = s.c5speed * std::pow(2.0, (note - 60) / 12.0);
        return (int)std::ceil(s.data.size() / rate / kRowSeconds);
    }

    // Starts a note on the group's next channel that has fallen silent: a
    // new note cuts the old one off, and a cut at full volume clicks. A
    // held note (`rows` > 0) sounds that long; a one-shot sample as long as
    // it rings. Notes never start past the end of the song: only fades may
    // wrap round.
    int play(const Group& g, int row, int note, int sample, int vol, int rows = 0) {
        if (row < 0 || row >= kSongRows) return -1;
        for (int k = 0; k < g.count; ++k) {
            int ch = g.first + (turn[g.first] + k) % g.count;
            if (busyUntil[ch] > row) continue;
            turn[g.first] += k + 1;
            busyUntil[ch] = row + (rows > 0 ? rows + 1 : ringRows(sample, note));
            Cell& c = at(row, ch);
            c.note = note;
            c.sample = sample;
            c.vol = std::min(64, std::max(0, vol));
            return ch;
        }
        std::fprintf(stderr, "gen_music: all %d channels from %d still ring at row %d\n", g.count, g.first, row);
        std::exit(1);
    }

    // A held note of a looping sample: fades out over its last rows (or at
    // once, if it is short) and is cut when it has fallen silent.
    void hold(const Group& g, int row, int rows, int note, int sample, int vol) {
        int ch = play(g, row, note, sample, vol, rows);
        if (ch < 0) return;
        int fadeRows = std::min(3, std::max(1, rows / 2));
        int perRow = (vol + fadeRows - 1) / fadeRows;
        int perTick = std::min(15, (perRow + kSpeed - 2) / (kSpeed - 1));
        for (int r = row + rows - fadeRows; r < row + rows && r < kSongRows; ++r) {
            at(r, ch).cmd = kCmdVolSlide;
            at(r, ch).param = perTick;  // D0x: down x a tick
        }
        if (row + rows < kSongRows) at(row + rows, ch).note = kNoteCut;
    }
};

struct Chord {
    int bass;
    int pad[3];
};

// Notes in MIDI numbering, where 60 is middle C (IT's C-5).
const Chord kFmaj7 = {41, {57, 60, 64}}, kG6 = {43, {59, 62, 64}}, kAm7 = {45, {55, 60, 64}},
            kEm7 = {40, {55, 59, 62}}, kDm7 = {38, {53, 57, 60}}, kCsus2 = {36, {55, 60, 62}},
            kG = {43, {55, 59, 62}}, kBbmaj7 = {46, {53, 57, 62}}, kC = {36, {55, 60, 64}},
            kGsus4 = {43, {55, 60, 62}};

// Four-bar progressions, each section plays two.
const Chord kHome[4] = {kFmaj7, kG6, kAm7, kEm7};
const Chord kAway[4] = {kFmaj7, kDm7, kCsus2, kG};
const Chord kMinor[4] = {kDm7, kAm7, kBbmaj7, kC};
const Chord kLast[4] = {kFmaj7, kG6, kAm7, kGsus4};  // leads back to the first bar

// Tunes in a small text form: "E5:6" is E above middle C held six rows
// (C4 is middle C, MIDI 60), "-:4" four rows of rest; bars are separated
// by "|" for the reader only. Each tune is eight bars.
const char* const kTuneA =
    "E5:6 D5:2 C5:4 A4:4 | B4:6 C5:2 D5:8 | E5:4 G5:4 A5:6 G5:2 | E5:12 -:4 |"
    "E5:6 D5:2 C5:4 A4:4 | B4:4 D5:4 G5:6 F5:2 | E5:4 D5:4 C5:4 B4:4 | B4:8 G4:4 -:4";
const char* const kAnswerA =
    "A5:6 G5:2 F5:4 E5:4 | D5:6 E5:2 F5:4 A5:4 | G5:12 D5:4 | D5:8 -:8 |"
    "A5:6 G5:2 F5:4 E5:4 | F5:4 E5:4 D5:4 C5:4 | D5:6 E5:2 C5:8 | B4:8 D5:4 G5:4";
const char* const kTuneB =
    "F5:4 A5:4 C6:4 A5:4 | G5:4 E5:4 C5:8 | D5:4 F5:4 A5:6 Bb5:2 | G5:12 -:4 |"
    "F5:4 A5:4 D6:6 C6:2 | C6:4 A5:4 E5:8 | F5:4 D5:4 Bb5:4 A5:4 | G5:8 E5:4 G5:4";
// The bridge's bass line, low down.
const char* const kBridgeBass =
    "D2:4 F2:4 A2:4 C3:4 | A1:4 C2:4 E2:4 G2:4 | Bb1:4 D2:4 F2:4 A2:4 | C2:8 G2:4 E2:4 |"
    "D2:6 A2:2 F2:4 D2:4 | A1:6 E2:2 C2:4 A1:4 | Bb1:6 F2:2 D2:4 Bb1:4 | C2:4 E2:4 G2:4 C3:4";

struct Note {
    int row, rows, pitch;  // pitch -1: a rest
};

// Reads a tune; a malformed one is a mistake in this file, so it stops the
// generator rather than write a wrong song.
std::vector<Note> parseTune(const char* text) {
    std::vector<Note> notes;
    std::string bars = text;
    std::replace(bars.begin(), bars.end(), '|', ' ');
    std::istringstream in(bars);
    std::string token;
    int row = 0;
    while (in >> token) {
        size_t colon = token.find(':');
        int rows = colon == std::string::npos ? 0 : std::atoi(token.c_str() + colon + 1);
        std::string name = token.substr(0, colon);
        int pitch = -1;
        if (name != "-") {
            static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
            size_t i = 0;
            int step = name.empty() || name[0] < 'A' || name[0] > 'G' ? -99 : kSteps[name[0] - 'A'];
            ++i;
            if (i < name.size() && name[i] == '#') ++step, ++i;
            else if (i < name.size() && name[i] == 'b') --step, ++i;
            int octave = i < name.size() ? std::atoi(name.c_str() + i) : -99;
            pitch = 12 * (octave + 1) + step;
        }
        if (rows <= 0 || (pitch != -1 && (pitch < 24 || pitch > 108))) {
            std::fprintf(stderr, "gen_music: bad note %s\n", token.c_str());
            std::exit(1);
        }
        notes.push_back({row, rows, pitch});
        row += rows;
    }
    if (row != 8 * kBarRows) {
        std::fprintf(stderr, "gen_music: a tune of %d rows, not eight bars\n", row);
        std::exit(1);
    }
    return notes;
}

// ---------------------------------------------------------------- parts

// The pads: a chord a bar, swelling in and fading under the next bar's
// chord, on alternating voice sets so the two overlap. The volume is a
// multiple of 5, what a slide of one a tick moves in a row.
void pads(Song& song, int bar, int bars, const Chord* chords, int vol) {
    const int slideRows = vol / (kSpeed - 1);
    for (int b = 0; b < bars; ++b) {
        const Chord& ch = chords[b % 4];
        int start = (bar + b) * kBarRows;
        const Group& set = (bar + b) % 2 ? kPadsB : kPadsA;
        for (int v = 0; v < 3; ++v) {
            int chan = set.first + v;
            Cell& on = song.at(start, chan);
            on.note = ch.pad[v];
            on.sample = kPad;
            on.vol = 0;
            for (int r = 0; r < slideRows; ++r) {
                Cell& c = song.at(start + r, chan);
                c.cmd = kCmdVolSlide;
                c.param = 0x10;  // D10: up one a tick
            }
            // Fade under the next chord and cut the voice; the last bar's
            // fade wraps round to the start of the song.
            for (int r = 0; r < slideRows; ++r) {
                Cell& f = song.at(start + kBarRows + r, chan);
                f.cmd = kCmdVolSlide;
                f.param = 0x01;  // D01: down one a tick
            }
            song.at(start + kBarRows + slideRows, chan).note = kNoteCut;
        }
    }
}

// A tune on a voice, with an optional echo three rows later and softer;
// `from` and `bars` pick a part of it.
void tune(Song& song, int bar, const char* text, const Group& voice, int sample, int transpose, int vol,
          const Group* echo = nullptr, int from = 0, int bars = 8) {
    for (const Note& n : parseTune(text)) {
        if (n.pitch < 0 || n.row < from * kBarRows || n.row >= (from + bars) * kBarRows) continue;
        int row = (bar - from) * kBarRows + n.row;
        // Notes on the beat a little louder, long ones too: phrasing.
        int v = vol + (n.row % 4 == 0 ? 4 : 0) + (n.rows >= 8 ? 3 : 0);
        song.play(voice, row, n.pitch + transpose, sample, v);
        if (echo && row + 3 < kSongRows) song.play(*echo, row + 3, n.pitch + transpose, sample, v * 35 / 100);
    }
}

// A held line on a looping sample (the bass).
void line(Song& song, int bar, const char* text, const Group& voice, int sample, int transpose, int vol) {
    for (const Note& n : parseTune(text))
        if (n.pitch >= 0) song.hold(voice, bar * kBarRows + n.row, n.rows, n.pitch + transpose, sample, vol);
}

// The bass under the tunes: the root on the first beat, the fifth on the
// third, a little lower.
void bass(Song& song, int bar, int bars, const Chord* chords, int vol) {
    for (int b = 0; b < bars; ++b) {
        const Chord& ch = chords[b % 4];
        int start = (bar + b) * kBarRows;
        song.hold(kBassLine, start, 8, ch.bass, kBass, vol);
        song.hold(kBassLine, start + 8, 6, ch.bass + 7, kBass, vol - 6);
    }
}

// A slow swell of the root for the quiet sections.
void bassSwell(Song& song, int bar, const Chord* chords, int vol) {
    for (int b = 0; b < 8; ++b) song.hold(kBassLine, (bar + b) * kBarRows, 14, chords[b % 4].bass, kBass, vol);
}

// Plucked arpeggios in eighths, up and down the chord an octave above the
// pads.
void arpeggios(Song& song, int bar, const Chord* chords, int vol) {
    static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int b = 0; b < 8; ++b) {
        const Chord& ch = chords[b % 4];
        for (int k = 0; k < 8; ++k) {
            int i = kOrder[k];
            int note = i < 3 ? ch.pad[i] + 12 : ch.pad[0] + 24;
            song.play(kArp, (bar + b) * kBarRows + 2 * k, note, kPluck, vol + (k % 4 == 0 ? 4 : 0));
        }
    }
}

// Sparse bells from the chord tones, high up, each with an echo.
void bells(Song& song, int bar, const Chord* chords, int vol) {
    static const int kPhrases[4][3][2] = {
        {{4, 2}, {10, 1}, {-1, 0}},
        {{2, 0}, {8, 2}, {12, 4}},
        {{6, 1}, {-1, 0}, {-1, 0}},
        {{0, 3}, {6, 2}, {10, 0}},
    };
    for (int b = 0; b < 8; ++b) {
        const Chord& ch = chords[b % 4];
        const int(*phrase)[2] = kPhrases[(b * 3 + bar) % 4];
        for (int k = 0; k < 3 && phrase[k][0] >= 0; ++k) {
            int row = (bar + b) * kBarRows + phrase[k][0];
            int step = phrase[k][1];
            int note = ch.pad[step % 3] + 12 * (1 + step / 3);
            song.play(kBells, row, note, kBell, vol);
            if (row + 3 < kSongRows) song.play(kBellEcho, row + 3, note, kBell, vol * 4 / 10);
        }
    }
}

// The kit. Kick on the first and third beats, the shaker on every eighth
// (or sixteenth) with the off-beats leaning, the rim on two and four.
struct Kit {
    bool kick, rim, busy;
    int shaker;  // 0: none
};

void drums(Song& song, int bar, int bars, Kit kit) {
    for (int b = 0; b < bars; ++b) {
        int start = (bar + b) * kBarRows;
        for (int r = 0; r < kBarRows; ++r) {
            int row = start + r;
            if (kit.kick && (r == 0 || r == 8 || (kit.busy && r == 11))) {
                Cell& c = song.at(row, kKickCh);
                c.note = 60;
                c.sample = kKick;
                c.vol = r == 11 ? 20 : 30;
            }
            if (kit.shaker && (r % 2 == 0 || kit.busy)) {
                Cell& c = song.at(row, kShakerCh);
                c.note = 60;
                c.sample = kShaker;
                c.vol = kit.shaker + (r % 4 == 2 ? 8 : 0) - (r % 2 ? 5 : 0);
            }
            if (kit.rim && (r == 4 || r == 12)) {
                Cell& c = song.at(row, kRimCh);
                c.note = 60;
                c.sample = kRim;
                c.vol = 26;
            }
        }
    }
}

void compose(Song& song) {
    int bar = 0;
    // 1 intro
    pads(song, bar, 8, kHome, 30);
    bells(song, bar, kHome, 30);
    bassSwell(song, bar, kHome, 28);
    drums(song, bar + 4, 4, {false, false, false, 22});
    bar += 8;
    // 2 theme A
    pads(song, bar, 8, kHome, 20);
    tune(song, bar, kTuneA, kLead, kPiano, 0, 42, &kLeadEcho);
    bass(song, bar, 8, kHome, 34);
    drums(song, bar, 8, {true, false, false, 32});
    bar += 8;
    // 3 theme A'
    pads(song, bar, 8, kAway, 20);
    tune(song, bar, kAnswerA, kLead, kPiano, 0, 42, &kLeadEcho);
    arpeggios(song, bar, kAway, 16);
    bass(song, bar, 8, kAway, 34);
    drums(song, bar, 8, {true, true, false, 32});
    bar += 8;
    // 4 bridge
    pads(song, bar, 8, kMinor, 25);
    line(song, bar, kBridgeBass, kBassLine, kBass, 0, 44);
    drums(song, bar, 8, {false, true, false, 18});
    bar += 8;
    // 5 theme B
    pads(song, bar, 8, kMinor, 20);
    tune(song, bar, kTuneB, kBells, kBell, 12, 34, &kBellEcho);
    arpeggios(song, bar, kMinor, 14);
    bass(song, bar, 8, kMinor, 32);
    drums(song, bar, 8, {true, false, false, 30});
    bar += 8;
    // 6 theme B': the piano takes the tune back, then the answer returns
    pads(song, bar, 4, kMinor, 20);
    pads(song, bar + 4, 4, kAway, 20);
    tune(song, bar, kTuneB, kLead, kPiano, 0, 42, &kLeadEcho, 0, 4);
    tune(song, bar + 4, kAnswerA, kLead, kPiano, 0, 42, &kLeadEcho, 4, 4);
    bass(song, bar, 4, kMinor, 34);
    bass(song, bar + 4, 4, kAway, 34);
    drums(song, bar, 8, {true, true, true, 32});
    bar += 8;
    // 7 breakdown
    pads(song, bar, 8, kHome, 30);
    tune(song, bar, kTuneA, kBells, kBell, 12, 26, &kBellEcho);
    bassSwell(song, bar, kHome, 26);
    bar += 8;
    // 8 theme A with doubling
    pads(song, bar, 8, kHome, 20);
    tune(song, bar, kTuneA, kLead, kPiano, 0, 42, &kLeadEcho);
    tune(song, bar, kTuneA, kArp, kPluck, 12, 18);
    bass(song, bar, 8, kHome, 34);
    drums(song, bar, 8, {true, true, false, 32});
    bar += 8;
    // 9 climax
    pads(song, bar, 8, kAway, 20);
    tune(song, bar, kAnswerA, kLead, kPiano, 12, 40, &kLeadEcho);
    tune(song, bar, kAnswerA, kBells, kBell, 12, 20);
    arpeggios(song, bar, kAway, 14);
    bass(song, bar, 8, kAway, 32);
    drums(song, bar, 8, {true, true, true, 36});
    bar += 8;
    // 10 outro
    pads(song, bar, 8, kLast, 30);
    bells(song, bar, kLast, 28);
    bassSwell(song, bar, kLast, 28);
    drums(song, bar, 4, {false, false, false, 22});
    bar += 8;
    if (bar != kBars) {
        std::fprintf(stderr, "gen_music: %d bars composed, %d planned\n", bar, kBars);
        std::exit(1);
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
    void u32(uint32_t v) { u16(static_cast<int>(v & 0xffff)); u16(static_cast<int>(v >> 16)); }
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
    // In the order of the sample numbers.
    std::vector<Sample> samples = {makePad(),   makeBell(), makeBass(),   makePiano(),
                                   makePluck(), makeKick(), makeShaker(), makeRim()};
    Song song(samples);
    compose(song);

    Writer w;
    w.str("IMPM", 4);
    w.str("Clouds", 26);
    w.u8(4);   // rows per beat (editor highlight)
    w.u8(16);  // rows per measure
    const int orders = kPatterns + 1;
    w.u16(orders);
    w.u16(0);  // no instruments: sample mode
    w.u16(static_cast<int>(samples.size()));
    w.u16(kPatterns);
    w.u16(0x0214);  // made with / compatible with IT 2.14
    w.u16(0x0214);
    w.u16(0x09);  // stereo, linear slides
    w.u16(0);
    w.u8(128);  // global volume
    w.u8(42);   // mixing volume: DUMB, which the game plays with, peaks near -2.4 dBFS
    w.u8(kSpeed);
    w.u8(kTempo);
    w.u8(128);  // stereo separation
    w.u8(0);
    w.u16(0);  // no message
    w.u32(0);
    w.u32(0);
    for (int ch = 0; ch < 64; ++ch) w.u8(ch < kChannels ? panOf(ch) : 32 | 128);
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
        w.put32At(patternOffsets + 4 * static_cast<size_t>(p), w.b.size());
        std::vector<uint8_t> packed = packPattern(song, p);
        w.u16(static_cast<int>(packed.size()));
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
