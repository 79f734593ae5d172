// KxMemoryStream: bounds-checked reads and growing writes over a byte block.
#include <stream/KxMemoryStream.h>

#include <cstring>

// Reads either from a borrowed block (m_view, never written) or from an owned vector (m_own) that
// Save grows, with one m_position shared by both. A null data pointer makes an empty view. Load,
// Save and Seek keep m_position within [0, GetLength()], and the subtraction in Load's bounds
// check relies on that.
KxMemoryStream::KxMemoryStream(const void* data, std::uint64_t size)
    : m_view(static_cast<const unsigned char*>(data)), m_viewSize(data ? size : 0), m_isView(true)
{
}

const unsigned char* KxMemoryStream::GetData() const
{
    if (m_isView)
        return m_viewSize == 0 ? nullptr : m_view;
    return m_own.empty() ? nullptr : m_own.data();
}

std::uint64_t KxMemoryStream::GetLength() const
{
    return m_isView ? m_viewSize : m_own.size();
}

bool KxMemoryStream::Save(const void* data, std::uint64_t size)
{
    if (m_isView)
        return false;
    if (size == 0)
        return true;
    // Writing past the end grows the block, while writing inside it overwrites bytes in place.
    if (m_position + size > m_own.size())
        m_own.resize(m_position + size);
    std::memcpy(m_own.data() + m_position, data, size);
    m_position += size;
    return true;
}

bool KxMemoryStream::Load(void* data, std::uint64_t size)
{
    if (size > GetLength() - m_position)
        return false;
    if (size > 0)
        std::memcpy(data, GetData() + m_position, size);
    m_position += size;
    return true;
}

bool KxMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    const std::uint64_t length = GetLength();
    const std::uint64_t from = origin == SeekBegin ? 0 : origin == SeekCurrent ? m_position : length;
    // Both bounds are checked without forming an out-of-range sum.
    if (offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) >= from
                   : static_cast<std::uint64_t>(offset) > length - from)
        return false;
    // Example: from 10 with offset -3 gives 10 - 2 - 1 = 7, while offset -11 was already refused
    // because 10 >= 10.
    m_position = offset < 0 ? from - static_cast<std::uint64_t>(-(offset + 1)) - 1 : from + offset;
    return true;
}
