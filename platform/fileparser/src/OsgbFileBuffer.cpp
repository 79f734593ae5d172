/*
 * Reads a file through one buffer of its own, with the C library's buffering turned off. underflow
 * refills that buffer from the file offset just past the bytes it holds. seekoff moves only the
 * get pointer when the target lies within those bytes or at their end; otherwise it empties the
 * buffer and records the target, so the next underflow reads from there.
 */
#include "OsgbFileBuffer.h"

KxOsgbFileBuffer::~KxOsgbFileBuffer()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool KxOsgbFileBuffer::Open(const std::string& path, size_t bufferSize)
{
    m_pFile = std::fopen(path.c_str(), "rb");
    if (!m_pFile || std::fseek(m_pFile, 0, SEEK_END) != 0)
        return false;
    m_nSize = std::ftell(m_pFile);
    if (m_nSize < 0 || std::fseek(m_pFile, 0, SEEK_SET) != 0)
        return false;
    // This buffer is the only one: the C library's would copy every byte twice.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_Buffer.resize(bufferSize);
    setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data());
    return true;
}

KxOsgbFileBuffer::int_type KxOsgbFileBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_pFile)
        return traits_type::eof();
    // The file offset just past the held bytes. After a seek outside the buffer, egptr equals
    // eback, so this is the target itself.
    const std::streamoff next = m_nBufferStart + (egptr() - eback());
    // Sequential refills skip the fseek, because the last fread already left the file here.
    if (next != m_nFileAt && std::fseek(m_pFile, long(next), SEEK_SET) != 0)
        return traits_type::eof();
    const size_t got = std::fread(m_Buffer.data(), 1, m_Buffer.size(), m_pFile);
    m_nBufferStart = next;
    m_nFileAt = next + std::streamoff(got);
    setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data() + got);
    return got ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

KxOsgbFileBuffer::pos_type KxOsgbFileBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in) || !m_pFile)
        return pos_type(off_type(-1));
    const std::streamoff here = m_nBufferStart + (gptr() - eback());
    const std::streamoff target =
        from == std::ios_base::beg ? offset : from == std::ios_base::cur ? here + offset : m_nSize + offset;
    // Seeking to exactly the file's size is allowed; the next read then returns eof.
    if (target < 0 || target > m_nSize)
        return pos_type(off_type(-1));
    // Example: holding 4096 bytes from offset 8192, a seek to 9000 only moves the pointer to index
    // 808.
    if (target >= m_nBufferStart && target <= m_nBufferStart + (egptr() - eback())) {
        setg(eback(), eback() + (target - m_nBufferStart), egptr());
    } else {
        m_nBufferStart = target;
        setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data());
    }
    return pos_type(target);
}

KxOsgbFileBuffer::pos_type KxOsgbFileBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}
