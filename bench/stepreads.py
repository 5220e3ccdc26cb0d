#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Tallies, per marked phase of bench_stepreads under strace -f -y, the opens
# and reads of the shown picture (PIC0000<i+1>.JPG) by the step's own thread
# and by the other threads, and of the other pictures.
import re, sys, collections
phase = None; shown = None; main = None
tally = collections.defaultdict(collections.Counter)
count = collections.Counter()
for line in open(sys.argv[1]):
    tid = line.split()[0]
    if main is None: main = tid
    m = re.search(r'write\(1<[^>]*>, "== (\S+) (\d+)\\n"', line)
    if m:
        phase = None if m.group(1) == 'end' else m.group(1)
        if phase:
            count[phase] += 1
            shown = 'PIC%05d.JPG' % (int(m.group(2)) + 1)
        continue
    if not phase or 'PIC0' not in line: continue
    m = re.search(r'(PIC\d+\.JPG)', line)
    who = ('shown' if m.group(1) == shown else 'others') + (' main' if tid == main else ' workers')
    if line.split()[1].startswith('openat(') and '= -1' not in line:
        tally[phase][who + ': opens'] += 1
    m = re.search(r'^\d+\s+(read|pread64)\(\d+<[^>]*>.*= (\d+)$', line.strip())
    if m:
        tally[phase][who + ': reads'] += 1
        tally[phase][who + ': bytes'] += int(m.group(2))
for p in count:
    n = count[p]
    print(f"{p} (x{n}), per time:")
    for k, v in sorted(tally[p].items()):
        print(f"    {k:28s} {v/n:10.1f}")
