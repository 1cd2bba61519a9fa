// The heap sort of the component stack and of the polygon queue: entries 1..n by
// depth, ascending; entry 0 is not touched. Equal depths keep no particular order.
#pragma once

template <typename Entry>
float DepthOf(const Entry& e) {
  return e.depth;
}
template <typename Entry>
float DepthOf(Entry* const& e) {
  return e->depth;
}

template <typename Entry>
void SortByDepth(Entry* entries, int n) {
  if (n < 2) return;
  int l = n / 2 + 1, r = n;
  for (;;) {
    Entry held;
    if (l > 1) {
      held = entries[--l];
    } else {
      held = entries[r];
      entries[r] = entries[1];
      if (--r == 1) {
        entries[1] = held;
        return;
      }
    }
    int i = l, j = 2 * l;
    while (j <= r) {
      if (j < r && DepthOf(entries[j]) < DepthOf(entries[j + 1])) ++j;
      if (DepthOf(held) < DepthOf(entries[j])) {
        entries[i] = entries[j];
        i = j;
        j *= 2;
      } else {
        j = r + 1;
      }
    }
    entries[i] = held;
  }
}
