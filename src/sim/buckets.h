// Objects filed by where they stand, so that a closeness test looks at the
// few objects near a point instead of walking the whole list. A cell is a
// square of 4 x 4 tiles: small enough to hold few objects, big enough that
// the grid stays small and a test rarely looks at more than one cell. A
// position outside the map is filed in the nearest edge cell, so no object
// is ever missed, only looked at more often.
#pragma once

#include <vector>

struct Object;

class ObjectBuckets {
public:
    // Empties the grid and sizes it for a map of width x height tiles.
    void Reset(int width, int height);
    // Files an object with a number the caller wants back (its place in
    // the list); returns the object's slot.
    int Add(Object* object, int order);
    // Files the object of `slot` again after it moved.
    void Update(int slot);
    Object* object(int slot) const { return slots_[slot].object; }
    int order(int slot) const { return slots_[slot].order; }

    // Calls visit(slot) for the objects filed in every cell that the square
    // of half-side `reach` around (x, y) touches, until visit returns true.
    // Objects farther away come too: the caller applies its exact test.
    // Returns whether a visit returned true.
    template <class Visit>
    bool AnyNear(float x, float y, float reach, Visit visit) const
    {
        // Wider than the reach, so rounding in the caller's own test can
        // never pass an object in a cell that was not looked at.
        const float margin = 0.1f;
        int x0 = Column(x - reach - margin), x1 = Column(x + reach + margin);
        int y0 = Row(y - reach - margin), y1 = Row(y + reach + margin);
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                for (int slot = head_[cy * width_ + cx]; slot >= 0; slot = slots_[slot].next)
                    if (visit(slot))
                        return true;
        return false;
    }

    // Set while the object simulation keeps the monsters filed here; the
    // closeness test asks the grid only then.
    bool active = false;

private:
    struct Slot {
        Object* object;
        int order;
        int cell;
        int next;  // next slot in the same cell, or -1
    };
    // Tiles per cell side, as a shift.
    static const int kCellShift = 2;
    // The tile of a coordinate, kept inside 0 .. tiles - 1, then its cell.
    static int Clamp(float v, int tiles)
    {
        // Also sends NaN to the first tile.
        if (!(v >= 1.0f))
            return 0;
        if (v >= static_cast<float>(tiles - 1))
            return tiles - 1;
        return static_cast<int>(v);
    }
    int Column(float x) const { return Clamp(x, tilesX_) >> kCellShift; }
    int Row(float y) const { return Clamp(y, tilesY_) >> kCellShift; }
    int Cell(const Object& o) const;
    void Link(int slot);
    void Unlink(int slot);

    int tilesX_ = 1, tilesY_ = 1;  // the map's size, at least 1
    int width_ = 1, height_ = 1;   // the grid's size in cells
    std::vector<int> head_ = std::vector<int>(1, -1);  // first slot of each cell, or -1
    std::vector<Slot> slots_;
};
