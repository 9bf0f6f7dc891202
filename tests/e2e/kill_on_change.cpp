// kill_on_change PID FILE DELAY_US: waits (up to a minute) for the first
// bytes of FILE to change, then, DELAY_US microseconds later, kills PID with
// SIGKILL. A shell polling the file would come far too late to catch a
// write of a few megabytes half-way. Exits 0 once it killed, 1 when the
// file did not change in time, 2 on bad arguments.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: kill_on_change PID FILE DELAY_US\n", stderr);
        return 2;
    }
    const pid_t pid = pid_t(std::atol(argv[1]));
    const int fd = ::open(argv[2], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[2]);
        return 2;
    }
    char first[64] = {}, now[64] = {};
    const ssize_t size = ::pread(fd, first, sizeof first, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (::pread(fd, now, sizeof now, 0) != size || std::memcmp(first, now, sizeof now) != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::atol(argv[3])));
            ::kill(pid, SIGKILL);
            return 0;
        }
    }
    return 1;
}
