#pragma once

// How many threads a job may usefully run: the processors the process is allowed to run on,
// not those the machine has. Under `taskset -c 0`, in a container given a few cores or under
// a scheduler that pins its jobs, more threads than that only take turns on the same
// processors and pay for it in switches and cold caches.

namespace velmora::message {

// The processors the calling thread may run on (its CPU affinity, which the threads it starts
// inherit; the process's unless the thread changed its own), at least 1. Asks the system
// every time (one system call), so a change of the affinity counts from the next job on.
int AllowedProcessors();

}  // namespace velmora::message
