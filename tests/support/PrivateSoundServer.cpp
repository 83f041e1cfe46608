/*
 * Runs a PulseAudio daemon whose home, pid file and socket live in a temporary directory, and
 * overrides an environment variable for one scope. The pid file left by start() is how signal()
 * and kill() find the process later.
 */
#include "tests/support/PrivateSoundServer.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

PrivateServer::PrivateServer()
{
    char pattern[] = "/tmp/prismoth-pulse-XXXXXX";
    dir_ = mkdtemp(pattern);
}

PrivateServer::~PrivateServer()
{
    signal(SIGCONT);
    kill();
    std::system(("rm -rf " + dir_).c_str());
}

bool PrivateServer::start()
{
    const std::string command = "HOME=" + dir_ + " PULSE_RUNTIME_PATH=" + dir_ +
                                " pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes"
                                " -L module-null-sink -L module-native-protocol-unix >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void PrivateServer::kill()
{
    signal(SIGKILL);
    // SIGKILL gives the daemon no chance to tidy up, so its files are cleared here before another
    // start().
    std::remove((dir_ + "/pid").c_str());
    std::remove((dir_ + "/native").c_str());
}

void PrivateServer::signal(int number)
{
    std::ifstream pidFile(dir_ + "/pid");
    long pid = 0;
    if (pidFile >> pid && pid > 0)
        ::kill(static_cast<pid_t>(pid), number);
}

// Only the pointer to the name is kept, so the string must outlive this object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    if (const char* old = std::getenv(name))
        old_ = old, had_ = true;
    setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_, old_.c_str(), 1);
    else
        unsetenv(name_);
}
