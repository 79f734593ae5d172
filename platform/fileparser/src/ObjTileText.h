// The text of OBJ lines read exactly as written: the corners of a face and the
// numbers of a coordinate line. tinyobjloader reads these with atoi and
// a lenient number parser: a corner "1/1/" followed by a space takes the next
// corner's vertex as its normal, "4294967295" wraps to -1, and "nan" or "abc"
// become 0. The reader checks each such line here before using it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One corner as written: 1-based indices, negative ones counting back from the
// last element written so far, 0 where the corner gives none.
struct ObjCornerText {
    long long v = 0;
    long long vt = 0;
    long long vn = 0;
};

// Reads the corners of a face line, [begin, end) without the line end: "f"
// followed by corners of the forms v, v/vt, v//vn and v/vt/vn, each with or
// without a slash after it. False with a reason for any other corner, an index
// 0 or an index past 2147483647.
bool ReadObjFaceCorners(const char* begin, const char* end, std::vector<ObjCornerText>& corners,
                        std::string& error);

// Checks the numbers of a coordinate line ("v", "vt" or "vn" and its numbers,
// without the line end): at least `needed` numbers, and each of the first
// `used` written as a decimal number. False with a reason otherwise (text that
// is not a number, "nan", "inf", a number missing).
bool CheckObjCoordinates(const char* begin, const char* end, int needed, int used, std::string& error);

// The length of the UTF-8 byte-order mark that some writers put before the
// first line, 0 when there is none. tinyobjloader would take it as part of the
// first line's keyword and drop that line.
std::size_t ObjByteOrderMarkLength(const char* text, std::size_t size);

// True when a number that tinyobjloader reads from a coordinate line of the
// text has an exponent beyond the range of int: its number parser gives up on
// such a number (and would overflow on some) and leaves the coordinate 0. Text
// that holds no number, such as comments and names, is not looked at.
bool HasObjOverlongExponent(const char* text, std::size_t size);
