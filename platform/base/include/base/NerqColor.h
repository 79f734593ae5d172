// The packed 32-bit colour of the maker's libraries and the scene engine.
// Byte layout, fixed for every packed colour of the program: red in bits 0-7,
// green in bits 8-15, blue in bits 16-23, alpha in bits 24-31. In memory on a
// little-endian machine that reads R, G, B, A, the order of glTF and 3D Tiles
// vertex colours.
#pragma once

#define NERQRGBA(r, g, b, a)                                                              \
    ((unsigned int)(((unsigned int)(unsigned char)(r)) | ((unsigned int)(unsigned char)(g) << 8) | \
                    ((unsigned int)(unsigned char)(b) << 16) | ((unsigned int)(unsigned char)(a) << 24)))
#define NERQREDVAL(c) ((unsigned char)((unsigned int)(c) & 0xFFu))
#define NERQGREENVAL(c) ((unsigned char)(((unsigned int)(c) >> 8) & 0xFFu))
#define NERQBLUEVAL(c) ((unsigned char)(((unsigned int)(c) >> 16) & 0xFFu))
#define NERQALPHAVAL(c) ((unsigned char)(((unsigned int)(c) >> 24) & 0xFFu))
