// Reads that must not take the memory a damaged file claims, run in a child
// process under a bound on its address space.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <new>

// Sanitizers reserve terabytes of address space: no address-space limit can be
// set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMOR_SANITIZED_BUILD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMOR_SANITIZED_BUILD
#endif
#endif

// Runs `body` in a child process whose address space may grow by `headroom`
// bytes beyond what it holds at the start; the child's exit status, or -1
// when it did not exit by itself (an allocation that failed ends it too).
inline int ExitStatusUnderAddressLimit(size_t headroom, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
        const rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0)
            _exit(100);
        try {
            _exit(body());
        } catch (const std::bad_alloc&) {
            _exit(101);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
