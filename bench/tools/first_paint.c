/* Starts a program and reports when the screen pixel at (X, Y) turns white: the time to the
 * first page on the screen, as a user sees it. One pixel is read from the X server every
 * millisecond; the program is left running (its process id is printed) for the caller.
 *
 *   first_paint X Y TIMEOUT_MS PROGRAM [ARG...]   ->   "PID MS" (MS -1 on timeout)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int White(Display* d, Window root, int x, int y) {
    XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel == 0xFFFFFF;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s X Y TIMEOUT_MS PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const double timeout = atof(argv[3]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "%s: no display\n", argv[0]);
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        /* The caller reads this program's output to its end: the child must not hold it. */
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    double shown = -1;
    while (NowMs() - start < timeout) {
        if (White(d, root, x, y)) {
            shown = NowMs() - start;
            break;
        }
        usleep(1000);
    }
    printf("%d %.0f\n", (int)pid, shown);
    XCloseDisplay(d);
    return 0;
}
