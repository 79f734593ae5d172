// The stream interface shared by files and memory blocks: raw bytes and
// little-endian numbers in and out, with a position. Every read is checked
// against the end: a read that does not fit fails and moves nothing.
#pragma once

#include <stream/KxByteArray.h>
#include <stream/KxLittleEndian.h>

#include <cstdint>

class KxStream {
public:
    enum SeekOrigin { SeekBegin, SeekCurrent, SeekEnd };

    virtual ~KxStream() = default;

    // Writes size bytes at the position; false when they could not all be
    // written (a read-only stream, a full disk).
    virtual bool Save(const void* data, std::uint64_t size) = 0;
    // Reads exactly size bytes; false, with nothing consumed, when fewer remain.
    virtual bool Load(void* data, std::uint64_t size) = 0;
    // Moves the position; a target before the start or past the end fails.
    virtual bool Seek(std::int64_t offset, SeekOrigin origin = SeekBegin) = 0;
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;

    template <typename T, KxLittleEndian::IfNumber<T> = 0>
    bool Save(T value)
    {
        unsigned char bytes[sizeof(T)];
        KxLittleEndian::Store(value, bytes);
        return Save(bytes, sizeof(T));
    }

    template <typename T, KxLittleEndian::IfNumber<T> = 0>
    bool Load(T& value)
    {
        unsigned char bytes[sizeof(T)];
        if (!Load(bytes, sizeof(T)))
            return false;
        value = KxLittleEndian::Read<T>(bytes);
        return true;
    }

    // Writes every byte of the array.
    bool SaveByteArray(const KxByteArray& bytes) { return bytes.IsEmpty() || Save(bytes.GetData(), bytes.GetSize()); }
    // Replaces the array's content with the next size bytes.
    bool LoadByteArray(KxByteArray& bytes, std::uint64_t size);
};
