/* Watches the X screen until a colour is painted: prints the CLOCK_MONOTONIC
 * time (in seconds) of the first poll in which at least `min_pixels` of the
 * sampled pixels have it, and exits 0; exits 1 when `timeout_ms` passes first.
 *
 *   paint_probe RRGGBB min_pixels timeout_ms
 *
 * "ready" is printed once the display is open, so the caller can start the
 * program under test only then. Used by bench/startup_bench.py. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static long count_colour(XImage* image, unsigned long wanted) {
    long found = 0;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        for (int y = 0; y < image->height; ++y) {
            const unsigned char* row =
                (const unsigned char*)image->data + (long)y * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                const unsigned char* p = row + 4 * x;
                const unsigned long pixel =
                    (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16;
                if (pixel == wanted) ++found;
            }
        }
        return found;
    }
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFFul) == wanted) ++found;
        }
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: paint_probe RRGGBB min_pixels timeout_ms\n");
        return 2;
    }
    const unsigned long wanted = strtoul(argv[1], NULL, 16);
    const long min_pixels = strtol(argv[2], NULL, 10);
    const double deadline = now_seconds() + (double)strtol(argv[3], NULL, 10) / 1000.0;

    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "paint_probe: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (attributes.depth != 24 && attributes.depth != 32) {
        fprintf(stderr, "paint_probe: needs a 24-bit screen\n");
        return 2;
    }
    printf("ready\n");
    fflush(stdout);

    /* One row of pixels every `row_step` rows: a handful of small requests per
     * poll instead of a full-screen copy, so that the X server, which the program
     * under test needs during its start-up, is hardly kept busy. */
    const int row_step = 12;
    const struct timespec pause = {0, 5 * 1000 * 1000};
    while (now_seconds() < deadline) {
        long found = 0;
        for (int y = row_step / 2; y < attributes.height; y += row_step) {
            XImage* image =
                XGetImage(display, root, 0, y, (unsigned)attributes.width, 1, AllPlanes, ZPixmap);
            if (image != NULL) {
                found += count_colour(image, wanted);
                XDestroyImage(image);
            }
        }
        const double captured = now_seconds();
        if (found >= min_pixels) {
            printf("%.6f\n", captured);
            fflush(stdout);
            XCloseDisplay(display);
            return 0;
        }
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 1;
}
