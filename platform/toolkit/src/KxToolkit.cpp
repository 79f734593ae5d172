// KxToolkit::CreateGuid from the kernel's random source.
#include <toolkit/KxToolkit.h>

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace {

void RandomBytes(unsigned char* out, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < size) {
        // getrandom is missing (a very old kernel); the library's device
        // source is the next best and still unpredictable.
        std::random_device device;
        for (; filled < size; ++filled)
            out[filled] = static_cast<unsigned char>(device());
    }
}

} // namespace

NerqUnicodeString KxToolkit::CreateGuid()
{
    unsigned char bytes[16];
    RandomBytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static const char Hex[] = "0123456789abcdef";
    std::u16string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += u'-';
        text += static_cast<char16_t>(Hex[bytes[i] >> 4]);
        text += static_cast<char16_t>(Hex[bytes[i] & 0x0F]);
    }
    return NerqUnicodeString(std::move(text));
}
