// A program that links the lyric sheets' PDF and archive libraries directly: the build's check of what a program
// loads at start must refuse it.
#include <cairo.h>
#include <zip.h>

#include <cstdio>

int main()
{
    std::printf("%s %s\n", cairo_version_string(), zip_libzip_version());
    return 0;
}
