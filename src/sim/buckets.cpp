/*
 * Threads one linked list per grid cell through slots_ by index, so a move only relinks, and slot
 * numbers stay valid until the next Reset.
 */
#include "sim/buckets.h"

#include "sim/level.h"

int ObjectBuckets::Cell(const Object& o) const
{
    return Row(o.y) * width_ + Column(o.x);
}

void ObjectBuckets::Reset(int width, int height)
{
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (width != tilesX_ || height != tilesY_) {
        tilesX_ = width;
        tilesY_ = height;
        // Rounds up to cover a partial edge cell: 9 tiles give (8 >> 2) + 1 = 3.
        width_ = ((width - 1) >> kCellShift) + 1;
        height_ = ((height - 1) >> kCellShift) + 1;
        head_.assign(static_cast<size_t>(width_) * height_, -1);
    } else {
        // Only the cells that hold something need emptying.
        for (const Slot& s : slots_)
            head_[s.cell] = -1;
    }
    slots_.clear();
}

int ObjectBuckets::Add(Object* object, int order)
{
    int slot = static_cast<int>(slots_.size());
    slots_.push_back(Slot{object, order, Cell(*object), -1});
    Link(slot);
    return slot;
}

void ObjectBuckets::Update(int slot)
{
    int cell = Cell(*slots_[slot].object);
    if (cell == slots_[slot].cell)
        return;
    // Must precede the new cell number, since Unlink searches the list of the stored one.
    Unlink(slot);
    slots_[slot].cell = cell;
    Link(slot);
}

void ObjectBuckets::Link(int slot)
{
    Slot& s = slots_[slot];
    s.next = head_[s.cell];
    head_[s.cell] = slot;
}

void ObjectBuckets::Unlink(int slot)
{
    // Starting at the head's address spares the first slot a special case; the slot must be in
    // this list, as the walk has no end test.
    int* link = &head_[slots_[slot].cell];
    while (*link != slot)
        link = &slots_[*link].next;
    *link = slots_[slot].next;
}
