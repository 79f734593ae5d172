#include <testdata/AnsweredFifo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace testdata {

AnsweredFifo::AnsweredFifo(const std::string& path) : mPath(path)
{
    std::remove(path.c_str());
    mMade = mkfifo(path.c_str(), 0600) == 0;
    if (mMade)
        mWriter = std::thread(&AnsweredFifo::Answer, this);
}

AnsweredFifo::~AnsweredFifo()
{
    if (!mMade)
        return;
    // A reader of our own releases the writer's open wherever the writer is:
    // kept open until the writer has seen that it is to stop.
    mStopping = true;
    const int reader = open(mPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    mWriter.join();
    if (reader >= 0)
        close(reader);
}

void AnsweredFifo::Answer()
{
    for (;;) {
        // Blocks until a reader opens the pipe.
        const int writer = open(mPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer < 0 && errno == EINTR)
            continue;
        if (writer < 0)
            return;
        const bool stopping = mStopping;
        if (!stopping)
            mOpened = true;
        // Closing the only writer gives the reader the end of the stream.
        close(writer);
        if (stopping)
            return;
    }
}

} // namespace testdata
