"""The simulator's idea of the current time.

Tests move it with POST /__sim/clock {"offsetSeconds": n} to make the
client's clock look skewed (or signed links look expired) without touching
the client.
"""

import time

offset = 0.0


def now():
    return time.time() + offset
