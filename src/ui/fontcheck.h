// A font datafile walked before Allegro's load_datafile sees it.
//
// load_datafile trusts every count and size in the file: a truncated or
// damaged file makes it read past its buffers, free twice or allocate
// gigabytes. So the file is read through first, the way Allegro will read
// it, and refused unless every object it will decode is whole and sane.
#pragma once

enum class FontFileState { Whole, Damaged, NotAFont };

// Glyphs taller or wider than this are refused: Allegro multiplies the two
// sides in an int, and nothing a menu draws comes near this size.
const int kMaxGlyphSide = 1024;

// Whole: the first object is a font and every object Allegro will decode is
// complete. NotAFont: a readable datafile whose first object is not a font
// (or that holds no object). Damaged: anything else, a missing file too.
//
// What is checked, for every object:
// - properties: sizes present in the file;
// - fonts: the old fixed and proportional formats, or the ranged format
//   with at least one range; each range either mono (flag 1 or 255) or
//   colour (depth 0 or 8, 15, 16, 24, 32), all ranges of one kind, since
//   Allegro gives the whole font the last range's kind; character codes
//   0 to 0x10FFFF in ascending ranges; every glyph at most kMaxGlyphSide
//   on each side with all its pixel bytes there, and no mono glyph of no
//   width but some height (Allegro's text drawing faults on one);
// - objects Allegro keeps as raw bytes: all bytes there;
// - objects Allegro decodes with a reader of its own that trusts its header
//   (bitmaps, sprites, samples, MIDI, palettes, nested datafiles, ...): the
//   font file has no use for them, so the file is refused.
// Files packed with Allegro's packer, whole or an object on its own, are
// refused: a damaged packed stream unpacks to uninitialised bytes.
FontFileState CheckFontFile(const char* path);
