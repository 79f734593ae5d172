// KxStream: the helpers built on the raw reads.
#include <stream/KxStream.h>

bool KxStream::LoadByteArray(KxByteArray& bytes, std::uint64_t size)
{
    // Check before allocating: a size taken from a damaged file must not
    // make us reserve gigabytes.
    if (size > GetLength() - GetPosition())
        return false;
    bytes.SetSize(size);
    return size == 0 || Load(bytes.GetData(), size);
}
