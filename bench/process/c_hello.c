/* The floor of a whole process: a C program that prints one line. */
#include <stdio.h>

int main(void) {
    puts("hello");
    return 0;
}
