/*
 * Converts UTF-8 names to the interface's string type and compares names, with or without case.
 */
#include "state/EngineText.h"

#include <QString>

namespace engine {

NerqUnicodeString ToUnicode(const std::string& utf8)
{
    NerqUnicodeString text;
    text.FromStd(utf8, 250);
    return text;
}

bool SameName(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    // Case is ignored through QString, so letters outside ASCII also match their other case.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace engine
