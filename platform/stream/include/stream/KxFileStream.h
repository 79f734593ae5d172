// A stream over a file on disk, buffered. Closing reports whether every
// byte really reached the file, so a writer can tell a full disk from success.
#pragma once

#include <stream/KxStream.h>

#include <base/NerqUnicodeString.h>

#include <cstdio>
#include <vector>

class KxFileStream : public KxStream {
public:
    enum OpenMode {
        Read = 1,   // an existing file, from its start
        Write = 2,  // a new or emptied file
    };

    KxFileStream() = default;
    ~KxFileStream() override;
    KxFileStream(const KxFileStream&) = delete;
    KxFileStream& operator=(const KxFileStream&) = delete;

    // Opens path in the given mode (an OpenMode) with a buffer of bufferSize
    // bytes (0: the library's default). An open stream is closed first.
    bool Open(const NerqUnicodeString& path, int mode, std::uint64_t bufferSize = 0);
    // Flushes and closes; false when a write or the flush failed at any time
    // since Open. Closing a closed stream is true.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

    using KxStream::Load;
    using KxStream::Save;

    bool Save(const void* data, std::uint64_t size) override;
    bool Load(void* data, std::uint64_t size) override;
    bool Seek(std::int64_t offset, SeekOrigin origin = SeekBegin) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;

private:
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    int m_mode = 0;
    std::uint64_t m_readLength = 0;
    bool m_failed = false;
};
