/* The least a program can be: it waits for a key and ends. */
#include <unistd.h>

int main(void) {
  char c;
  return read(0, &c, 1) < 0;
}
