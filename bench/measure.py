#!/usr/bin/python3
"""Runs one command and reports its wall time and peak resident memory.

usage: measure.py OUTPUT_FILE COMMAND [ARG...]

The command's standard output and error go to OUTPUT_FILE. Prints "SECONDS PEAK_MB EXIT_CODE".
"""

import os
import subprocess
import sys
import time

if len(sys.argv) < 3:
    sys.exit(__doc__.strip().splitlines()[2])
with open(sys.argv[1], "wb") as out:
    start = time.perf_counter()
    child = subprocess.Popen(sys.argv[2:], stdout=out, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
child.returncode = os.waitstatus_to_exitcode(status)
print(f"{seconds:.3f} {usage.ru_maxrss / 1024.0:.1f} {child.returncode}")
