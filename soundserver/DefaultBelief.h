// Which output is the default, from two witnesses: our own connection's word, and that of
// fresh connections made for the purpose (see DefaultCheck). Ours is believed until
// fresh ones name another output twice running; once is not enough, for a connection
// made as an output comes can be a moment behind ours. Each call gives the output to
// follow from now, or an empty name to keep following the one followed.
#pragma once
#include <string>

class DefaultBelief {
public:
    // Our connection named `name`.
    std::string told(const std::string& name);
    // A fresh connection named `name`; `followed` is the output followed now.
    std::string fresh(const std::string& name, const std::string& followed);
    // An output came or went: ours is believed again, since the output it was not
    // believed about may be the one that went; a stale word is found out again.
    std::string outputsChanged(const std::string& followed);
    // Whether our connection is found naming an old default.
    bool toldIsStale() const { return stale_; }
    void reset() { *this = DefaultBelief{}; }

private:
    std::string told_;
    std::string disagreed_;  // a fresh connection's other name, once so far
    bool stale_ = false;
};
