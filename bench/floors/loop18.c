/* A waiting program's least cost when it keeps a PC's clock: a loop that wakes at the clock's
   18.2 ticks a second and does nothing. */
#include <time.h>

int main(void) {
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += (long)(1e9 / 18.2);
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
}
