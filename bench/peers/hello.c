/* The start-up peer in C: a line on standard output and the end. */
#include <stdio.h>

int main(void) {
  puts("hello, world");
  return 0;
}
