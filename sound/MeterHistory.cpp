/*
 * A ring of stamped meter blocks, filled by push and searched backwards from the newest by at.
 */
#include "sound/MeterHistory.h"

void MeterHistory::reset(const LevelMeters& before)
{
    newest_ = 0;
    count_ = 1;
    // Stands for everything up to the first block: the pre-roll, which has no meters.
    entries_[0] = {-1e300, before};
}

// Start frames must not decrease between pushes, since at stops at its first match.
void MeterHistory::push(std::uint64_t startFrame, const LevelMeters& meters)
{
    newest_ = (newest_ + 1) % size;
    entries_[newest_] = {static_cast<double>(startFrame), meters};
    if (count_ < size)
        ++count_;
}

const LevelMeters* MeterHistory::at(double frame) const
{
    if (count_ == 0)
        return nullptr;
    int index = newest_;
    for (int i = 0; i < count_; ++i) {
        // Adding size avoids a negative index: newest_ 0 and i 1 give 31.
        index = (newest_ - i + size) % size;
        if (entries_[index].startFrame <= frame)
            return &entries_[index].meters;
    }
    return &entries_[index].meters;
}
