// A stream over bytes in memory: either a growing block of its own, which
// takes writes, or a read-only view of a block that the caller keeps alive
// (a whole tile file read into memory).
#pragma once

#include <stream/KxStream.h>

#include <vector>

class KxMemoryStream : public KxStream {
public:
    // An empty block of its own, for writing.
    KxMemoryStream() = default;
    // A read-only view of size bytes at data; the bytes are not copied.
    KxMemoryStream(const void* data, std::uint64_t size);

    using KxStream::Load;
    using KxStream::Save;

    // Writes at the position, growing the block as needed; fails on a view.
    bool Save(const void* data, std::uint64_t size) override;
    bool Load(void* data, std::uint64_t size) override;
    bool Seek(std::int64_t offset, SeekOrigin origin = SeekBegin) override;
    std::uint64_t GetPosition() const override { return m_position; }
    std::uint64_t GetLength() const override;

    // The bytes of the stream (the view's or the own block's); null when empty.
    const unsigned char* GetData() const;

private:
    std::vector<unsigned char> m_own;
    const unsigned char* m_view = nullptr;
    std::uint64_t m_viewSize = 0;
    bool m_isView = false;
    std::uint64_t m_position = 0;
};
