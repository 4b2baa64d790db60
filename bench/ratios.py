"""Times zelvok against tr and cat side by side and prints ratios, and its peak memory.

usage: bench/ratios.py [ZELVOK] [RUNS]   (default build/zelvok, 7 runs)

Runs alternate between zelvok and the yardstick on the same file in the same run, so that
the machine's noise falls on both; each figure is the median of the per-pair ratios."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64 * 1024 * 1024
STARTS = 200  # start-ups per timed batch


def timed(cmd, stdin, stdout, fresh=None):
    """Wall time of one run; the file fresh is removed first, so that no run pays for
    emptying the last one's output."""
    if fresh and os.path.exists(fresh):
        os.unlink(fresh)
    with open(stdin, "rb") as i, open(stdout, "wb") as o:
        t = time.perf_counter()
        subprocess.run(cmd, stdin=i, stdout=o, check=True)
        return time.perf_counter() - t


def batch(cmd):
    """Wall time of STARTS runs on empty input, started from one shell loop."""
    script = 'i=0; while [ $i -lt %d ]; do "$@" </dev/null >/dev/null; i=$((i+1)); done' % STARTS
    t = time.perf_counter()
    subprocess.run(["sh", "-c", script, "sh"] + cmd, check=True)
    return time.perf_counter() - t


def peak_kib(cmd, stdin):
    with open(stdin, "rb") as i:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdin=i,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(r.stderr.decode().split()[-1])


def median_ratio(runs, ours, theirs):
    ratios = []
    for _ in range(runs):
        a, b = ours(), theirs()
        ratios.append(a / b)
    return statistics.median(ratios)


def main():
    zelvok = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/zelvok")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    rot13 = [shutil.which("tr"), "A-Za-z", "N-ZA-Mn-za-m"]
    with tempfile.TemporaryDirectory() as d:
        text, small, out = (os.path.join(d, n) for n in ("text", "small", "out"))
        subprocess.run([sys.executable, os.path.join(HERE, "make_text.py"), str(SIZE), text],
                       check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_text.py"), "1024", small],
                       check=True)
        tr = lambda: timed(rot13, text, out, fresh=out)
        print("64 MiB mixed text, median of %d alternating runs:" % runs)
        print("  filter     / tr  %.2f" % median_ratio(
            runs, lambda: timed([zelvok, "-f"], text, out, fresh=out), tr))
        print("  file mode  / tr  %.2f" % median_ratio(
            runs, lambda: timed([zelvok, text, out], "/dev/null", "/dev/null", fresh=out), tr))
        print("start-up on empty input, %d starts a batch:" % STARTS)
        print("  zelvok -f  / cat %.2f" % median_ratio(
            runs, lambda: batch([zelvok, "-f"]), lambda: batch([shutil.which("cat")])))
        print("peak resident memory:")
        print("  1 KiB in   %d KiB" % peak_kib([zelvok, "-f"], small))
        print("  64 MiB in  %d KiB" % peak_kib([zelvok, "-f"], text))
        print("  files, 64 MiB %d KiB" % peak_kib([zelvok, text, out], "/dev/null"))


if __name__ == "__main__":
    main()
