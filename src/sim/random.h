// The world's own random numbers: the same sequence the C library's rand()
// gives after srand() with the same seed (glibc's additive feedback
// generator), but held in a value the world owns, so nothing outside the
// rules (a menu, a tool, a test) can take numbers from it, and its state can
// go into the world's digest.
#pragma once

#include <cstdint>

class Random {
public:
    // The words of the feedback table.
    static constexpr int kWords = 31;

    Random() { Seed(1); }
    explicit Random(uint32_t seed) { Seed(seed); }

    // As srand(seed): 0 is taken as 1.
    void Seed(uint32_t seed);
    // As rand(): 0 to 2^31 - 1.
    int Next();

    // The whole state, for the digest and for comparing.
    const int32_t* Table() const { return table_; }
    int Front() const { return front_; }
    int Rear() const { return rear_; }
    // Takes a state that Table, Front and Rear gave out; false (nothing
    // changed) for places outside the table.
    bool Restore(const int32_t* table, int front, int rear);
    bool operator==(const Random& o) const;
    bool operator!=(const Random& o) const { return !(*this == o); }

private:
    int32_t table_[kWords] = {};
    int front_ = 0;
    int rear_ = 0;
};
