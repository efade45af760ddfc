// Benchmarks that must stay allocation-free link the counting operator new of alloc_count.cpp
// and report the count with this.
#pragma once

long allocationCount();
