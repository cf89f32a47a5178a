#include "lib.h"

int main() { quolvex::run(); }
