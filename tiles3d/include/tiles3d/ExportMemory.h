// How the heap behaves while an export's workers run: freed memory is kept for
// the next tile instead of going back to the system at once.
#pragma once

// While one lives, the C library's allocator serves large blocks from its
// arenas and keeps freed memory for reuse; when it goes, the allocator's
// start thresholds return (fixed from then on) and the kept memory is given
// back. Every tile makes
// and frees blocks of megabytes (file bytes, textures, glb); given back and
// taken again each time, they cost page faults and address-space changes that
// stall all eight workers, many times the cost of the conversion itself.
class ExportMemoryPolicy
{
public:
    ExportMemoryPolicy();
    ~ExportMemoryPolicy();
    ExportMemoryPolicy(const ExportMemoryPolicy&) = delete;
    ExportMemoryPolicy& operator=(const ExportMemoryPolicy&) = delete;
};
