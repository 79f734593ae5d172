#include <testdata/OpenedFiles.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testdata {

OpenedFiles::OpenedFiles() : mNotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

OpenedFiles::~OpenedFiles()
{
    if (mNotify >= 0)
        close(mNotify);
}

bool OpenedFiles::Watch(const std::string& path)
{
    // A symbolic link is watched where it leads: that is what an open of it opens.
    const int watch = mNotify < 0 ? -1 : inotify_add_watch(mNotify, path.c_str(), IN_OPEN);
    if (watch < 0)
        return false;
    mWatched[watch] = path;
    return true;
}

std::vector<std::string> OpenedFiles::Opened()
{
    // The system queues an event when the open happens, so every open made
    // before this call is in.
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t size; mNotify >= 0 && (size = read(mNotify, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            const auto watched = mWatched.find(event.wd);
            if (!(event.mask & IN_OPEN) || (event.mask & IN_ISDIR) || watched == mWatched.end())
                continue;
            const std::string file = event.len ? watched->second + "/" + name : watched->second;
            if (std::find(opened.begin(), opened.end(), file) == opened.end())
                opened.push_back(file);
        }
    }
    return opened;
}

} // namespace testdata
