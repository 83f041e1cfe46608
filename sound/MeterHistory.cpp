/*
 * Keeps the latest meters in a fixed ring, where each push past capacity overwrites the oldest
 * entry, and searches it from the newest back.
 */
#include "sound/MeterHistory.h"

void MeterHistory::reset(const LevelMeters& before)
{
    newest_ = 0;
    count_ = 1;
    // Stands for everything up to the first block: the pre-roll, which has no meters.
    entries_[0] = {-1e300, before};
}

void MeterHistory::push(std::uint64_t startFrame, const LevelMeters& meters)
{
    const int capacity = static_cast<int>(entries_.size());
    newest_ = (newest_ + 1) % capacity;
    entries_[newest_] = {static_cast<double>(startFrame), meters};
    if (count_ < capacity)
        ++count_;
}

// The pointer aims into the ring, so a later push or reset can change what it shows.
const LevelMeters* MeterHistory::at(double frame) const
{
    if (count_ == 0)
        return nullptr;
    const int capacity = static_cast<int>(entries_.size());
    int index = newest_;
    for (int i = 0; i < count_; ++i) {
        // Adding capacity keeps the index from going negative: newest_ 1, i 3, capacity 32 gives
        // 30.
        index = (newest_ - i + capacity) % capacity;
        if (entries_[index].startFrame <= frame)
            return &entries_[index].meters;
    }
    return &entries_[index].meters;
}
