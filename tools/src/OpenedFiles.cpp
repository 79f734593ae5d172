#include <testdata/OpenedFiles.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace testdata {

OpenedFiles::OpenedFiles(const std::string& folder)
{
    mNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mNotify >= 0)
        mWatch = inotify_add_watch(mNotify, folder.c_str(), IN_OPEN);
}

OpenedFiles::~OpenedFiles()
{
    if (mNotify >= 0)
        close(mNotify);
}

std::vector<std::string> OpenedFiles::Names()
{
    // The system queues an event as the open happens: what was opened before
    // this call is all there to read.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t size = mNotify >= 0 ? read(mNotify, buffer, sizeof buffer) : -1;
        if (size <= 0)
            break;
        for (ssize_t at = 0; at < size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & IN_OPEN)
                mNames.push_back(event.len > 0 ? std::string(buffer + at + sizeof event) : std::string("."));
            at += ssize_t(sizeof event + event.len);
        }
    }
    return mNames;
}

} // namespace testdata
