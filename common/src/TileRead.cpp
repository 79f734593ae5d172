/*
 * Runs a tile's handling under a catch-all, so one failing tile yields a message instead of ending
 * the worker. It shapes each message as "cannot read <path>: <reason>".
 */
#include <common/TileRead.h>

#include <exception>
#include <new>

void (*BeforeTileRead)(const std::string& path) = nullptr;

bool HandleTileCaught(const std::string& path, const std::function<void()>& handle, std::string& error)
{
    try {
        if (BeforeTileRead)
            BeforeTileRead(path);
        handle();
        return true;
    } catch (const std::bad_alloc&) {
        error = TileReadFailure(path, "out of memory");
    } catch (const std::exception& thrown) {
        error = TileReadFailure(path, thrown.what());
    } catch (...) {
        error = TileReadFailure(path, "an unknown error");
    }
    return false;
}

// With path a.osgb, "a.osgb: bad header" and "bad header: a.osgb" both give "cannot read a.osgb:
// bad header". A message already starting with "cannot read a.osgb" is kept, and any other message
// is appended.
std::string TileReadFailure(const std::string& path, const std::string& message)
{
    const std::string named = "cannot read " + path;
    if (message.compare(0, named.size(), named) == 0)
        return message;
    const std::string leading = path + ": ", trailing = ": " + path;
    if (message.compare(0, leading.size(), leading) == 0)
        return "cannot read " + message;
    // The size check means a message that is only ": <path>" falls through and is appended whole.
    if (message.size() > trailing.size() &&
        message.compare(message.size() - trailing.size(), trailing.size(), trailing) == 0)
        return named + ": " + message.substr(0, message.size() - trailing.size());
    return named + ": " + message;
}
