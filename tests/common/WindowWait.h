#pragma once

// How long a test waits for a window to be shown or activated. Generous: an
// instrumented build on a busy machine may take seconds for its first window,
// and a wait for a condition ends as soon as it holds.
constexpr int WindowWaitMs = 30000;
