// The one definition of stb's PNG writer in this program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
