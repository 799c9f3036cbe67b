/*
 * Hands the command line to RunKorvan, whose result becomes the exit status.
 */
#include "frame/korvan.h"

int main(int argc, char** argv) { return korvan::RunKorvan(argc, argv); }
