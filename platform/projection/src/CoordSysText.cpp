// Extracting and completing coordinate-system definition texts.
#include "CoordSysText.h"

#include <pugixml.hpp>

namespace {

const char kElementName[] = "qrl:CoordinateReferenceSystem";

// Strips spaces, tabs, CR and LF at both ends; all-blank text gives an empty string.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::string::size_type first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::string CoordSysTextFromXML(const std::string& subDocument)
{
    pugi::xml_document document;
    // Read as UTF-8; unparsable text gives an empty string, as does any other root element.
    if (!document.load_buffer(subDocument.data(), subDocument.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::string();
    const pugi::xml_node element = document.document_element();
    if (std::string(element.name()) != kElementName)
        return std::string();
    std::string text;
    // Only the root's direct text and CDATA children are joined, so text inside nested elements is
    // skipped.
    for (const pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return Trimmed(text);
}

std::string CoordSysTextForProj(const std::string& text)
{
    // A PROJ string starts with "+" or "proj="; compare with a length past a short or empty text
    // just fails to match.
    const bool projString = text.compare(0, 1, "+") == 0 || text.compare(0, 5, "proj=") == 0;
    // "+proj=utm +zone=50" becomes "+proj=utm +zone=50 +type=crs"; text that already has type=crs
    // is returned unchanged.
    if (projString && text.find("type=crs") == std::string::npos)
        return text + " +type=crs";
    return text;
}
