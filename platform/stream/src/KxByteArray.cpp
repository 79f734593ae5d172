// KxByteArray: appending raw bytes.
#include <stream/KxByteArray.h>

void KxByteArray::Add(const void* data, std::uint64_t size)
{
    // This returns before data is read, so a null pointer with size 0 leaves the array unchanged.
    if (size == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}
