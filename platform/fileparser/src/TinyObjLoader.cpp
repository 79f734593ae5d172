// The one translation unit that compiles tinyobjloader's implementation, so
// that the sanitizer and fuzzing builds instrument the OBJ parser as well.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
