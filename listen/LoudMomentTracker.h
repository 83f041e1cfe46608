// A slowly adapting estimate of how loud a level gets in its loud moments (about its
// 95th percentile), followed in decibels: it climbs quickly towards louder values and
// sinks slowly towards quieter ones. Each step's pull is bounded in dB, so one
// full-scale click moves it by about a decibel, not by the click's height.
#pragma once

class LoudMomentTracker {
public:
    // stepSeconds: time between updates. riseSeconds and fallSeconds: time constants
    // towards louder and quieter values; their ratio sets the percentile followed.
    LoudMomentTracker(double stepSeconds, double riseSeconds, double fallSeconds);

    // One step with the level's newest value (linear amplitude, >= 0). The first value
    // seen starts the estimate.
    void update(double level);
    // The estimate as a linear amplitude; 0 until the first update.
    double level() const;

private:
    double rise_;
    double fall_;
    double db_ = 0.0;
    bool started_ = false;
};
