// The match log's lines for events that carry fields of their own.
#pragma once

// With HOST_MATCH_LOG=1: "match <event> t=.. rok=.. holder=.. score=..", as every
// match line, then the event's own fields from the format.
void LogMatchEventWith(const char* event, const char* format, ...) __attribute__((format(printf, 2, 3)));
