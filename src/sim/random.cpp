#include "sim/random.h"

#include <cstring>

namespace {
// The words the front runs ahead of the rear.
const int kSeparation = 3;
// Outputs thrown away after seeding, so that the table is well stirred.
const int kWarmUp = 10 * Random::kWords;
// Park and Miller's minimal standard generator fills the table, computed
// with Schrage's method so that nothing overflows.
const int64_t kMultiplier = 16807;
const int64_t kModulus = 2147483647;
const int64_t kQuotient = 127773;  // kModulus / kMultiplier
const int64_t kRemainder = 2836;   // kModulus % kMultiplier
}  // namespace

void Random::Seed(uint32_t seed)
{
    if (seed == 0)
        seed = 1;
    // The seed is taken as a signed word, negative for seeds of 2^31 and
    // up, and the filling works on that.
    int32_t word = static_cast<int32_t>(seed);
    table_[0] = word;
    for (int i = 1; i < kWords; ++i) {
        int64_t hi = word / kQuotient;
        int64_t lo = word % kQuotient;
        word = static_cast<int32_t>(kMultiplier * lo - kRemainder * hi);
        if (word < 0)
            word += static_cast<int32_t>(kModulus);
        table_[i] = word;
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < kWarmUp; ++i)
        Next();
}

int Random::Next()
{
    uint32_t sum = static_cast<uint32_t>(table_[front_]) + static_cast<uint32_t>(table_[rear_]);
    table_[front_] = static_cast<int32_t>(sum);
    if (++front_ == kWords)
        front_ = 0;
    if (++rear_ == kWords)
        rear_ = 0;
    return static_cast<int>(sum >> 1);
}

bool Random::operator==(const Random& o) const
{
    return front_ == o.front_ && rear_ == o.rear_ && std::memcmp(table_, o.table_, sizeof table_) == 0;
}

bool Random::Restore(const int32_t* table, int front, int rear)
{
    if (front < 0 || front >= kWords || rear < 0 || rear >= kWords)
        return false;
    std::memcpy(table_, table, sizeof table_);
    front_ = front;
    rear_ = rear;
    return true;
}
