/* An animation's least cost on a terminal: a loop that wakes sixty times a second and each time
   writes one short update, sixteen cells each addressed and set, in one write(). */
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  char update[512];
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (unsigned frame = 0;; ++frame) {
    int n = 0;
    for (int k = 0; k < 16; ++k)
      n += snprintf(update + n, sizeof update - (size_t)n, "\033[%u;%uH%c", 3 + (frame + k) % 20,
                    5 + (unsigned)k * 4, frame & 1 ? '*' : ' ');
    if (write(1, update, (size_t)n) < 0) return 1;
    next.tv_nsec += 1000000000L / 60;
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
}
