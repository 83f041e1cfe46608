#include "listen/LoudMomentTracker.h"

#include <algorithm>
#include <cmath>

namespace {
// Bounds on one step's distance: a click pulls up by at most this much...
const double maxRiseDb = 3.0;
// ...and silence between notes pulls down no harder than a quiet passage.
const double maxFallDb = 20.0;
// The floor for taking logarithms: far below any level that passes the gate.
const double floorDb = -200.0;
}  // namespace

LoudMomentTracker::LoudMomentTracker(double stepSeconds, double riseSeconds, double fallSeconds)
    : rise_(1.0 - std::exp(-stepSeconds / riseSeconds)),
      fall_(1.0 - std::exp(-stepSeconds / fallSeconds))
{
}

void LoudMomentTracker::update(double level)
{
    const double db = level > 0.0 ? std::max(floorDb, 20.0 * std::log10(level)) : floorDb;
    if (!started_) {
        db_ = db;
        started_ = true;
        return;
    }
    const double distance = std::clamp(db - db_, -maxFallDb, maxRiseDb);
    db_ += (distance > 0.0 ? rise_ : fall_) * distance;
}

double LoudMomentTracker::level() const
{
    return started_ ? std::pow(10.0, db_ / 20.0) : 0.0;
}
