// KxFileStream: a stdio file with a buffer of the caller's size.
#include <stream/KxFileStream.h>

#include "PathText.h"

#include <sys/stat.h>

// Wraps a stdio FILE opened in binary read or write mode, optionally with a full buffer held in
// m_buffer for as long as the file is open. Open closes any earlier file, resets the sticky write
// error m_failed and, in read mode, caches the file size. Save sets m_failed on a short write, and
// Close reports it together with flush and close failures. Load and Seek check their bounds
// against GetLength and GetPosition before touching the file.
KxFileStream::~KxFileStream()
{
    Close();
}

bool KxFileStream::Open(const NerqUnicodeString& path, int mode, std::uint64_t bufferSize)
{
    Close();
    if (mode != Read && mode != Write)
        return false;
    const std::string name = pathtext::ToProgramForm(path);
    m_file = std::fopen(name.c_str(), mode == Read ? "rb" : "wb");
    if (m_file == nullptr)
        return false;
    if (bufferSize > 0) {
        // setvbuf is handed the vector's storage, so m_buffer must stay alive and unresized until
        // fclose; Close clears it only afterwards.
        m_buffer.resize(bufferSize);
        std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    }
    m_mode = mode;
    m_failed = false;
    // A file opened for reading keeps its size, so the bounds check of every
    // read costs no system call.
    m_readLength = 0;
    if (mode == Read) {
        struct stat info;
        if (fstat(fileno(m_file), &info) == 0)
            m_readLength = static_cast<std::uint64_t>(info.st_size);
    }
    return true;
}

bool KxFileStream::Close()
{
    if (m_file == nullptr)
        return true;
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_buffer.clear();
    const bool ok = flushed && closed && !m_failed;
    m_failed = false;
    return ok;
}

bool KxFileStream::Save(const void* data, std::uint64_t size)
{
    if (m_file == nullptr || m_mode != Write)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size) {
        m_failed = true;
        return false;
    }
    return true;
}

bool KxFileStream::Load(void* data, std::uint64_t size)
{
    if (m_file == nullptr || m_mode != Read)
        return false;
    // A read that would run past the cached length fails before anything is read, e.g. 10 bytes at
    // position 95 of a 100-byte file.
    if (size > GetLength() - GetPosition())
        return false;
    return size == 0 || std::fread(data, 1, size, m_file) == size;
}

bool KxFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (m_file == nullptr)
        return false;
    const std::int64_t length = static_cast<std::int64_t>(GetLength());
    const std::int64_t from = origin == SeekBegin ? 0 : origin == SeekCurrent ? static_cast<std::int64_t>(GetPosition()) : length;
    // The target must lie in [0, length]. At position 40 of 100 bytes, SeekCurrent with -50 fails
    // because -50 < -40.
    if (offset < -from || offset > length - from)
        return false;
    return fseeko(m_file, from + offset, SEEK_SET) == 0;
}

std::uint64_t KxFileStream::GetPosition() const
{
    if (m_file == nullptr)
        return 0;
    const off_t position = ftello(m_file);
    // A failing ftello yields 0 rather than a negative value cast to a huge unsigned one.
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

std::uint64_t KxFileStream::GetLength() const
{
    if (m_file == nullptr)
        return 0;
    if (m_mode == Read)
        return m_readLength;
    // Written bytes may still sit in the buffer: flush them, so that the
    // size on disk counts them.
    std::fflush(m_file);
    struct stat info;
    if (fstat(fileno(m_file), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}
