// The program's own main, compiled into gui_latency_bench as lumoraMain so that the benchmark
// measures the program itself.
#define main lumoraMain
#include "../src/main.cpp"
