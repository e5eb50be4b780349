/* Starts a program and prints the milliseconds until a top-level window
 * WIDTH pixels wide is mapped on the X display, then ends the program.
 * (GTK's own helper windows are never mapped; the stub's window takes its
 * page's height, so the width is what names it.)
 *
 *   await-map WIDTH PROGRAM [ARGS...]
 *
 * Exits 1 when no such window is mapped within 30 seconds. */
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: await-map WIDTH PROGRAM [ARGS...]\n");
    return 2;
  }
  const int width = atoi(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "await-map: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    /* Only the time goes to standard output. */
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int found = 0;
  while (!found && Now() - start < 30000) {
    while (!found && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      XWindowAttributes attributes;
      if (event.type == MapNotify && XGetWindowAttributes(display, event.xmap.window, &attributes) &&
          attributes.width == width) {
        found = 1;
      }
    }
    if (found) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(ConnectionNumber(display), &readable);
    struct timeval wait = {0, 100000};
    select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
  }
  if (found) printf("%.1f\n", Now() - start);
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  XCloseDisplay(display);
  return found ? 0 : 1;
}
