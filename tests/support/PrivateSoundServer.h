// A PulseAudio server of one test's own, to start late, kill, freeze and restart, and an
// environment variable set for one scope (to point the program's client at it).
#pragma once
#include <string>

class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool start();
    std::string address() const { return "unix:" + dir_ + "/native"; }
    void kill();
    void signal(int number);

private:
    std::string dir_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
