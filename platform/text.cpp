// Text conversion between the ANSI code page (UTF-8 here) and wide strings.
#include "platform/win32.h"

#include <cstring>

// Decodes UTF-8 into one element per sequence and returns the count; a dstSize of 0 only counts,
// and a buffer too small gives 0 after being partly filled.
int MultiByteToWideChar(UINT, DWORD, LPCSTR src, int srcLength, WCHAR* dst, int dstSize) {
    if (src == nullptr || dstSize < 0) return 0;
    // A negative length means terminated text, and the terminator is converted and counted too.
    size_t n = srcLength < 0 ? strlen(src) + 1 : size_t(srcLength);
    const auto* p = reinterpret_cast<const unsigned char*>(src);
    int written = 0;
    size_t i = 0;
    while (i < n) {
        uint32_t c = p[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= n) {
            c = 0xFFFD;  // a broken sequence becomes the replacement character
            extra = 0;
        } else if (extra > 0) {
            // Keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following bytes.
            c &= 0x3Fu >> extra;
            for (int k = 1; k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    // Resumes at the offending byte: E2 41 gives U+FFFD, then 'A'.
                    extra = k - 1;
                    break;
                }
                c = (c << 6) | (p[i + k] & 0x3F);
            }
        }
        i += size_t(extra) + 1;
        if (dstSize > 0) {
            if (written >= dstSize) return 0;
            dst[written] = WCHAR(c);
        }
        ++written;
    }
    return written;
}
