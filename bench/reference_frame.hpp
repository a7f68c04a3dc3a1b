#pragma once
// The fixed reference the scene benchmarks print their figures against, measured in the same
// run: the synthetic frame of BM_Frame built with the same number of objects (median of a few
// batches, measured once per object count and process). A benchmark's x_ref counter is its own
// time over this one, so a regression shows as a ratio however fast or busy the machine is.
#include <cstddef>

double referenceFrameMicros(std::size_t objects);

// This thread's processor time in microseconds: the ratios are taken on it, so time the machine
// gave to other work while a batch ran does not count.
double threadMicros();
