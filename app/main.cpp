// Prismoth's entry point: a kaleidoscope that makes its own music.
#include "app/GLWindow.h"

int main()
{
    return runApplication();
}
