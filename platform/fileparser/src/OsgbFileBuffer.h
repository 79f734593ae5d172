// A read-only file buffer for the binary scene-graph reader. Unlike a file
// stream's, its seeks within what it holds move no more than a pointer, so the
// size checks of OsgbReadChecks.h may look ahead and come back at no cost.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

class KxOsgbFileBuffer : public std::streambuf {
public:
    KxOsgbFileBuffer() = default;
    ~KxOsgbFileBuffer() override;
    KxOsgbFileBuffer(const KxOsgbFileBuffer&) = delete;
    KxOsgbFileBuffer& operator=(const KxOsgbFileBuffer&) = delete;

    // False when the file cannot be opened.
    bool Open(const std::string& path, size_t bufferSize);
    std::streamoff Size() const { return m_nSize; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::FILE* m_pFile = nullptr;
    std::vector<char> m_Buffer;
    std::streamoff m_nSize = 0;
    std::streamoff m_nBufferStart = 0;  // file offset of the buffer's first byte
    std::streamoff m_nFileAt = 0;       // where the next fread reads
};
