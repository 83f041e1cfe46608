// A second, short-lived connection that asks the sound server for its default output
// and hangs up. PipeWire's server (0.3.65) can go on telling a connection the default it
// had before an output came back, when the output was made the default again as it
// appeared; a connection made afterwards is told the truth. Runs on the server thread's
// loop; never waits: a check that has not answered within the bound is dropped.
#pragma once
#include <cstdint>
#include <string>

struct pa_context;
struct pa_mainloop_api;

class DefaultCheck {
public:
    DefaultCheck() = default;
    ~DefaultCheck();
    DefaultCheck(const DefaultCheck&) = delete;
    DefaultCheck& operator=(const DefaultCheck&) = delete;

    // Starts a check unless one is out.
    void start(pa_mainloop_api* api, std::int64_t now);
    // Ends a check that answered, failed or ran past its bound.
    void service(std::int64_t now);
    bool running() const { return context_ != nullptr; }
    // The default output's name the last check was told, once; empty if none.
    std::string takeAnswer();
    void abandon();

    static constexpr std::int64_t deadlineNs = 1'500'000'000;

private:
    pa_context* context_ = nullptr;
    std::int64_t startedNs_ = 0;
    bool done_ = false;
    std::string answer_;
};
