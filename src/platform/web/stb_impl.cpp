// The web build compiles stb's implementations itself; the native build links Debian's libstb.
#ifdef __EMSCRIPTEN__
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#include <stb_image.h>
#include <stb_image_write.h>
#endif
