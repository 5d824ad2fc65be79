#!/usr/bin/env python3
"""The puzzle maker's questions timed: `trazor-pic unique` and `trazor-pic
hints` on the pictures of bench/families and bench/puzzles, `trazor-pic
generate` at three sizes, each generated puzzle counted by `trazor -c -a`,
and `trazor-pic grade` on generated puzzles up to 31 x 38 and on the open
rooms of bench/puzzles.

  maker.py BUILD [--timeout S] [--seeds K] [--generate]
                                 BUILD: the build folder (trazor and
                                 trazor-pic in it); K seeds a size for
                                 generate (3); --generate: that table only

unique: the answer (one, many, none) and its time; the targets are under 1 s
for every picture with two paths or more, under 5 s for a picture with one
path up to 20 x 20. hints: pictures up to 20 x 20 inside the frame, under 5 s.
generate: 10 x 10, 20 x 20, 30 x 30 and 31 x 38, every puzzle with one path
and at most 3 walls in 10 squares; 10 x 10 under 1 s, the others under 5 s
(on the threads TRAZOR_THREADS gives, else every processor).
grade: every puzzle under 1 s.
"""
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ANSWERS = {0: 'one', 3: 'many', 4: 'none'}


def run(argv, timeout):
    begin = time.perf_counter()
    try:
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, None, b''
    return (time.perf_counter() - begin) * 1000, done.returncode, done.stdout


def pictures():
    for family in sorted(os.listdir(os.path.join(HERE, 'families'))):
        folder = os.path.join(HERE, 'families', family)
        for name in sorted(os.listdir(folder)):
            yield family, os.path.join(folder, name)
    folder = os.path.join(HERE, 'puzzles')
    for name in sorted(os.listdir(folder)):
        yield 'puzzles', os.path.join(folder, name)


def size(path):
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    rows = [line for line in lines if line]
    return max(len(r) // 2 for r in rows) - 2, len(rows) - 2


def ms_text(ms):
    return '>timeout' if ms is None else '%.1f' % ms


def table_unique(pic, timeout):
    print('unique (timeout %g s)' % timeout)
    print('%-24s %7s %7s %10s' % ('picture', 'size', 'answer', 'ms'))
    by_answer = {}
    misses = 0
    for family, path in pictures():
        ms, status, _ = run([pic, 'unique', path], timeout)
        answer = ANSWERS.get(status, 'timeout' if ms is None else 'status %s' % status)
        w, h = size(path)
        by_answer.setdefault(answer, []).append(ms if ms is not None else float('inf'))
        limit = 1000 if answer == 'many' else 5000 if answer == 'one' and w <= 20 and h <= 20 else None
        miss = ms is None or (limit is not None and ms > limit)
        misses += miss
        print('%-24s %7s %7s %10s%s' % (os.path.basename(path)[:24], '%dx%d' % (w, h), answer,
                                        ms_text(ms), '  MISSED' if miss else ''))
    for answer, times in sorted(by_answer.items()):
        print('%s: %d pictures, max %s ms, median %s ms' %
              (answer, len(times), ms_text(max(times) if max(times) < float('inf') else None),
               ms_text(statistics.median(times))))
    print('targets missed: %d\n' % misses)


def table_hints(pic, timeout):
    print('hints, pictures up to 20 x 20 (timeout %g s)' % timeout)
    times = []
    misses = 0
    for family, path in pictures():
        w, h = size(path)
        if w > 20 or h > 20:
            continue
        ms, status, out = run([pic, 'hints', path], timeout)
        times.append(ms if ms is not None else float('inf'))
        miss = ms is None or ms > 5000
        misses += miss
        first = out.split(b'\n')[0].decode('latin-1')
        print('%-24s %7s %10s  %s%s' % (os.path.basename(path)[:24], '%dx%d' % (w, h),
                                        ms_text(ms), first.split(': ', 1)[-1],
                                        '  MISSED' if miss else ''))
    print('%d pictures, max %s ms, median %s ms, targets missed: %d\n' %
          (len(times), ms_text(max(times) if max(times) < float('inf') else None),
           ms_text(statistics.median(times)), misses))


def wall_share(path, width, height):
    """The walls inside the frame, as a share of the room's squares."""
    with open(path, 'rb') as f:
        rows = [line for line in f.read().split(b'\n') if line]
    walls = 0
    for row in range(1, height + 1):
        for col in range(1, width + 1):
            line = rows[row] if row < len(rows) else b''
            walls += 2 * col + 1 >= len(line) or line[2 * col + 1] == 0xA1
    return walls / (width * height)


GENERATE_SIZES = ((10, 10, 1000), (20, 20, 5000), (30, 30, 5000), (31, 38, 5000))


def table_generate(pic, trazor, timeout, seeds):
    print('generate, %d seeds a size; one path by trazor-pic unique (and trazor -c -a up to '
          '20 x 20); targets: at most 3 walls in 10, 31 x 38 within 5 s (timeout %g s)' %
          (seeds, timeout))
    print('%7s %5s %10s %7s %7s %10s' % ('size', 'seed', 'ms', 'walls', 'count', 'unique ms'))
    for width, height, limit in GENERATE_SIZES:
        times, shares, misses = [], [], 0
        for seed in range(1, seeds + 1):
            out = os.path.join('/tmp', 'maker-bench-%d-%d-%d.txt' % (width, height, seed))
            ms, status, _ = run([pic, 'generate', str(width), str(height), '--seed', str(seed),
                                 '-o', out], timeout)
            count, share, unique_ms, answer = '-', None, '-', None
            if status == 0:
                share = wall_share(out, width, height)
                if width * height <= 400:
                    counted = run([trazor, '-c', '-a', out], timeout)[2]
                    count = counted.decode().split()[-1] if counted else 'timeout'
                u_ms, u_status, _ = run([pic, 'unique', out], timeout)
                unique_ms, answer = ms_text(u_ms), ANSWERS.get(u_status)
                os.remove(out)
            miss = (ms is None or ms > limit or share is None or share > 0.3 or answer != 'one'
                    or count not in ('1', '-'))
            misses += miss
            times.append(ms if ms is not None else float('inf'))
            shares.append(share if share is not None else 1)
            print('%7s %5d %10s %6.1f%% %7s %10s%s' %
                  ('%dx%d' % (width, height), seed, ms_text(ms), 100 * shares[-1], count,
                   unique_ms, '  MISSED' if miss else ''))
        print('%dx%d: walls max %.1f%%, median %.1f%%; ms max %s, median %s; missed %d' %
              (width, height, 100 * max(shares), 100 * statistics.median(shares),
               ms_text(max(times) if max(times) < float('inf') else None),
               ms_text(statistics.median(times)), misses))
    print()


def table_grade(pic, timeout):
    print('grade (timeout %g s)' % timeout)
    print('%-24s %7s %8s %10s' % ('puzzle', 'size', 'grade', 'ms'))
    misses = 0
    rows = []
    for width, height in ((10, 10), (20, 20), (31, 38)):
        for seed in (1, 2, 3):
            out = os.path.join('/tmp', 'maker-grade-%d-%d-%d.txt' % (width, height, seed))
            if run([pic, 'generate', str(width), str(height), '--seed', str(seed), '-o', out],
                   timeout)[1] == 0:
                rows.append(('generate %d' % seed, out, '%dx%d' % (width, height)))
    for name in ('open10c.txt', 'open30c.txt', 'open30m.txt'):
        path = os.path.join(HERE, 'puzzles', name)
        rows.append((name, path, '%dx%d' % size(path)))
    for label, path, shape in rows:
        ms, status, out = run([pic, 'grade', path], timeout)
        grade = out.split(b'\n')[0].split(b': ')[1].decode() if out else '-'
        miss = ms is None or ms > 1000
        misses += miss
        print('%-24s %7s %8s %10s%s' % (label, shape, grade, ms_text(ms),
                                        '  MISSED' if miss else ''))
        if label.startswith('generate'):
            os.remove(path)
    print('targets missed: %d\n' % misses)


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    build = argv[0]
    timeout = float(argv[argv.index('--timeout') + 1]) if '--timeout' in argv else 60
    seeds = int(argv[argv.index('--seeds') + 1]) if '--seeds' in argv else 3
    pic, trazor = os.path.join(build, 'trazor-pic'), os.path.join(build, 'trazor')
    if '--generate' in argv:
        table_generate(pic, trazor, timeout, seeds)
        return 0
    table_unique(pic, timeout)
    table_hints(pic, timeout)
    table_generate(pic, trazor, timeout, seeds)
    table_grade(pic, timeout)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
