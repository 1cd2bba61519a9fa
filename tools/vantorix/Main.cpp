// make_vantorix_data <program folder>: writes the sport game's sample data set.
#include <cstdio>
#include <algorithm>
#include <exception>

#include "DataSet.h"

// Runs the writers one by one against a single DataSet and stops at the first std::exception;
// exits with 2 for a wrong argument count, 1 for a failed writer.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  auto writers = vxdata::Writers();
  // Lower orders run first, 13 before 30; equal ones keep the sequence Writers() gave.
  std::stable_sort(writers.begin(), writers.end(),
                   [](const vxdata::Writer& a, const vxdata::Writer& b) { return a.order < b.order; });
  vxdata::DataSet data(argv[1]);
  for (const vxdata::Writer& w : writers) {
    try {
      w.write(data);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "make_vantorix_data: %s: %s\n", w.name, e.what());
      return 1;
    }
  }
  return 0;
}
