/*
 * Keeps the last name told, a fresh name that has disagreed once and a stale flag, and turns each
 * report into an output to follow or an empty name.
 */
#include "soundserver/DefaultBelief.h"

std::string DefaultBelief::told(const std::string& name)
{
    if (name != told_) {
        told_ = name;
        stale_ = false;
        disagreed_.clear();
    } else if (stale_) {
        return {};
    }
    return name;
}

std::string DefaultBelief::fresh(const std::string& name, const std::string& followed)
{
    if (name == told_) {
        disagreed_.clear();
        stale_ = false;
    } else if (name == disagreed_) {
        // With B told, a first fresh A returns empty; a second marks B stale.
        stale_ = true;
    } else {
        disagreed_ = name;
        return {};
    }
    return name != followed ? name : std::string{};
}

std::string DefaultBelief::outputsChanged(const std::string& followed)
{
    disagreed_.clear();
    if (!stale_)
        return {};
    stale_ = false;
    return !told_.empty() && told_ != followed ? told_ : std::string{};
}
