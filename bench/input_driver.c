/* Sends input to the X display at a steady pace through XTEST, as a keyboard or a
 * wheel would, and prints the CLOCK_REALTIME time (seconds since the epoch) at
 * which the last press reached the server, so that a page's Date.now() can be
 * set against it. Used by bench/interactivity_bench.py.
 *
 *   input_driver keys INTERVAL_MS KEY...    each KEY a keysym name, optionally
 *                                           with "ctrl+" and/or "shift+" before it
 *   input_driver wheel INTERVAL_MS COUNT BUTTON   (4 up, 5 down)
 *
 * Each press is released half an interval later; the next press comes one
 * interval after the previous one, however long sending took (absolute sleeps). */

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double realtime_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void advance(struct timespec* at, long nanoseconds) {
    at->tv_nsec += nanoseconds;
    while (at->tv_nsec >= 1000000000L) {
        at->tv_nsec -= 1000000000L;
        at->tv_sec += 1;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, at, NULL);
}

struct key {
    KeyCode code;
    int control, shift;
};

static int parse_key(Display* display, const char* text, struct key* key) {
    key->control = key->shift = 0;
    for (;;) {
        if (strncmp(text, "ctrl+", 5) == 0) {
            key->control = 1;
            text += 5;
        } else if (strncmp(text, "shift+", 6) == 0) {
            key->shift = 1;
            text += 6;
        } else {
            break;
        }
    }
    const KeySym symbol = XStringToKeysym(text);
    if (symbol == NoSymbol) return 0;
    key->code = XKeysymToKeycode(display, symbol);
    if (key->code == 0) return 0;
    /* A symbol on the key's shifted level ("plus") needs Shift, as a hand would press it. */
    if (XkbKeycodeToKeysym(display, key->code, 0, 0) != symbol) key->shift = 1;
    return 1;
}

static void modifiers(Display* display, const struct key* key, Bool down) {
    if (key->control) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), down, 0);
    if (key->shift) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), down, 0);
}

int main(int argc, char** argv) {
    if (argc < 4 || (strcmp(argv[1], "keys") != 0 && strcmp(argv[1], "wheel") != 0)) {
        fprintf(stderr,
                "usage: input_driver keys INTERVAL_MS KEY...\n"
                "       input_driver wheel INTERVAL_MS COUNT BUTTON\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    int event, error, major, minor;
    if (display == NULL || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "input_driver: no display with XTEST\n");
        return 1;
    }
    const long half = atol(argv[2]) * 1000000L / 2;
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    double last_press = 0;

    if (strcmp(argv[1], "wheel") == 0) {
        if (argc != 5) return 2;
        const int count = atoi(argv[3]);
        const unsigned button = (unsigned)atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            XTestFakeButtonEvent(display, button, True, 0);
            XSync(display, False);
            last_press = realtime_seconds();
            advance(&at, half);
            XTestFakeButtonEvent(display, button, False, 0);
            XSync(display, False);
            advance(&at, half);
        }
    } else {
        const int count = argc - 3;
        struct key* keys = calloc((size_t)count, sizeof *keys);
        for (int i = 0; i < count; ++i) {
            if (keys == NULL || !parse_key(display, argv[3 + i], &keys[i])) {
                fprintf(stderr, "input_driver: unknown key %s\n", argv[3 + i]);
                return 2;
            }
        }
        for (int i = 0; i < count; ++i) {
            modifiers(display, &keys[i], True);
            XTestFakeKeyEvent(display, keys[i].code, True, 0);
            XSync(display, False);
            last_press = realtime_seconds();
            advance(&at, half);
            XTestFakeKeyEvent(display, keys[i].code, False, 0);
            modifiers(display, &keys[i], False);
            XSync(display, False);
            advance(&at, half);
        }
        free(keys);
    }
    printf("%.6f\n", last_press);
    XCloseDisplay(display);
    return 0;
}
