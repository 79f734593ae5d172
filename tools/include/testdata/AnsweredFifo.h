// A named pipe standing where a data set holds a file, with a writer of its
// own that answers every reader at once with an empty stream: code that opens
// it by mistake reads an empty file and goes on instead of waiting for ever
// for a writer, so a test of the check that keeps readers off such files fails
// instead of hanging.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testdata {

class AnsweredFifo
{
public:
    // Replaces whatever stands at `path` with the pipe, which must stay there
    // while the object lives: its destructor opens it to release the writer.
    explicit AnsweredFifo(const std::string& path);
    ~AnsweredFifo();
    AnsweredFifo(const AnsweredFifo&) = delete;
    AnsweredFifo& operator=(const AnsweredFifo&) = delete;

    // False when the pipe could not be made.
    bool Made() const { return mMade; }
    // Whether anything has opened the pipe to read.
    bool Opened() const { return mOpened; }

private:
    void Answer();

    std::string mPath;
    bool mMade = false;
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mOpened{false};
    std::thread mWriter;
};

} // namespace testdata
