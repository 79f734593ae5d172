// Little-endian byte writer and bounds-checked reader for the model container.
#pragma once

#include <base/NerqUnicodeString.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writes and reads the container's byte layout. ByteWriter appends each number's bytes as they lie
// in memory, and puts arrays and strings after a 32-bit count. ByteReader reads that layout back
// from a buffer it does not own. No record carries a type tag, so reads must come in exactly the
// order of the writes.
class ByteWriter {
public:
    template <class T>
    void Put(T value)
    {
        // Values are copied byte for byte with memcpy, so only plain numbers are allowed; a struct
        // with padding or pointers would write meaningless bytes.
        static_assert(std::is_arithmetic<T>::value, "plain numbers only");
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + sizeof(T));
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
    }
    template <class T>
    void PutArray(const std::vector<T>& values)
    {
        // The count goes first so that GetArray knows how many elements follow, and can check them
        // against the remaining bytes before it allocates.
        Put<std::uint32_t>(static_cast<std::uint32_t>(values.size()));
        PutRaw(values.data(), values.size() * sizeof(T));
    }
    void PutRaw(const void* data, size_t size)
    {
        // An empty vector's data() may be null, so returning early keeps memcpy from ever being
        // given it.
        if (size == 0)
            return;
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + size);
        std::memcpy(m_Bytes.data() + at, data, size);
    }
    void PutString(const NerqUnicodeString& text)
    {
        // The prefix counts UTF-8 bytes, not characters, which is the length GetString reads back.
        const std::string utf8 = text.ToStd();
        Put<std::uint32_t>(static_cast<std::uint32_t>(utf8.size()));
        PutRaw(utf8.data(), utf8.size());
    }
    // Non-const so that a caller can move or swap the finished buffer out instead of copying it.
    std::vector<unsigned char>& Bytes() { return m_Bytes; }

private:
    std::vector<unsigned char> m_Bytes;
};

// Every read checks what remains; after the first failure all reads fail and
// return zeros, so a parser checks Ok() once per record.
class ByteReader {
public:
    // The reader only points into the buffer, so the buffer must outlive the reader and every
    // pointer GetRaw hands out.
    ByteReader(const unsigned char* data, size_t size) : m_pData(data), m_nSize(size) {}

    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_nPos == m_nSize; }
    // Take never moves m_nPos past m_nSize, so this subtraction cannot wrap.
    size_t Remaining() const { return m_nSize - m_nPos; }
    void Fail() { m_bOk = false; }

    template <class T>
    T Get()
    {
        // Value-initialised so that a failed read returns zero instead of garbage.
        T value{};
        if (Take(sizeof(T)))
            std::memcpy(&value, m_pData + m_nPos - sizeof(T), sizeof(T));
        return value;
    }
    // A count of elements that must be backed by at least minBytes each.
    std::uint32_t GetCount(size_t minBytes)
    {
        const std::uint32_t count = Get<std::uint32_t>();
        // The check divides instead of multiplying, so a huge count cannot overflow. For example,
        // a count of 1000 with minBytes 4 and 100 bytes left gives 100 / 4 = 25, which is less
        // than 1000, so the read fails before anything is allocated.
        if (m_bOk && minBytes > 0 && count > Remaining() / minBytes)
            m_bOk = false;
        return m_bOk ? count : 0;
    }
    template <class T>
    bool GetArray(std::vector<T>& values)
    {
        const std::uint32_t count = GetCount(sizeof(T));
        // A count that failed comes back as 0, so the vector ends up empty. A count that passed is
        // already within Remaining, so this Take cannot fail.
        values.resize(count);
        if (count && Take(size_t(count) * sizeof(T)))
            std::memcpy(values.data(), m_pData + m_nPos - size_t(count) * sizeof(T), size_t(count) * sizeof(T));
        return m_bOk;
    }
    // The pointer is into the caller's buffer, not a copy; it is null once the reader has failed.
    const unsigned char* GetRaw(size_t size) { return Take(size) ? m_pData + m_nPos - size : nullptr; }
    NerqUnicodeString GetString()
    {
        // A minBytes of 1 rejects any length longer than the rest of the buffer before GetRaw is
        // asked for it.
        const std::uint32_t length = GetCount(1);
        const unsigned char* bytes = GetRaw(length);
        NerqUnicodeString text;
        if (bytes)
            text.FromStd(std::string(reinterpret_cast<const char*>(bytes), length));
        return text;
    }

private:
    bool Take(size_t size)
    {
        // Comparing against what remains, rather than against m_nPos + size, cannot overflow for
        // any size.
        if (!m_bOk || size > m_nSize - m_nPos) {
            m_bOk = false;
            return false;
        }
        m_nPos += size;
        return true;
    }

    const unsigned char* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bOk = true;
};
