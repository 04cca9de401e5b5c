/* <KEY:projectName>: the program of the microcontroller. */
#include <avr/io.h>

int main(void)
{
    for (;;) {
    }
}
