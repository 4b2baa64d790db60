"""Times zelvok and each block cipher kernel against tr and cat side by side, and its memory.

usage: bench/ratios.py [BUILD_DIR] [RUNS] [PROCESSOR]   (default build, 7 runs, the last
                                                         processor this script may use)

The cipher's own cost is what is measured: output goes to /dev/null, input is a 64 MiB mixed
text read from a regular file or from a pipe (fed by a cat that runs unpinned), first with
everything pinned to one processor (taskset), then with every processor. In each round every
program runs once, in turn, so that the machine's noise falls on all of them; each figure is
the median over the rounds of a program's time over tr's (or cat's) in the same round.
build/kernel_filter runs one named kernel as the filter does; zelvok picks the best itself."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64 * 1024 * 1024
STARTS = 100  # start-ups per timed batch, and batches of each
KERNELS = ["scalar", "sse4.1", "avx2"]


def timed(cmd, source, pipe):
    """Wall time of one run with standard output /dev/null; standard input the file, or a pipe
    that a cat fills from it."""
    with open(os.devnull, "wb") as out:
        start = time.perf_counter()
        if pipe:
            feed = subprocess.Popen(["cat", source], stdout=subprocess.PIPE)
            subprocess.run(cmd, stdin=feed.stdout, stdout=out, check=True)
            feed.stdout.close()
            feed.wait()
        else:
            with open(source, "rb") as i:
                subprocess.run(cmd, stdin=i, stdout=out, check=True)
        return time.perf_counter() - start


def batch(cmd):
    """Wall time of STARTS runs on empty input, started from one shell loop."""
    script = 'i=0; while [ $i -lt %d ]; do "$@" </dev/null >/dev/null; i=$((i+1)); done' % STARTS
    start = time.perf_counter()
    subprocess.run(["sh", "-c", script, "sh"] + cmd, check=True)
    return time.perf_counter() - start


def peak_kib(cmd, stdin):
    with open(stdin, "rb") as i:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdin=i,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(r.stderr.decode().split()[-1])


def rounds(runs, programs, measure):
    """The median ratio of each program's time to tr's and to cat's, over alternating rounds."""
    ratios = {name: ([], []) for name in programs}
    for r in range(runs):
        names = list(programs)
        names = names[r % len(names):] + names[:r % len(names)]
        times = {name: measure(programs[name]) for name in names}
        for name in programs:
            ratios[name][0].append(times[name] / times["tr"])
            ratios[name][1].append(times[name] / times["cat"])
    return {name: (statistics.median(a), statistics.median(b)) for name, (a, b) in ratios.items()}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    allowed = sorted(os.sched_getaffinity(0))
    cpu = int(sys.argv[3]) if len(sys.argv) > 3 else allowed[-1]
    zelvok = os.path.join(build, "zelvok")
    kernel_filter = os.path.join(build, "kernel_filter")
    with tempfile.TemporaryDirectory() as d:
        text, small = os.path.join(d, "text"), os.path.join(d, "small")
        for size, path in ((SIZE, text), (1024, small)):
            subprocess.run([sys.executable, os.path.join(HERE, "make_text.py"), str(size), path],
                           check=True)
        programs = {"tr": ["tr", "A-Za-z", "N-ZA-Mn-za-m"], "cat": ["cat"],
                    "zelvok -f": [zelvok, "-f"]}
        for k in KERNELS:
            # A kernel the processor lacks is refused, and left out.
            if subprocess.run([kernel_filter, k], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                programs["kernel " + k] = [kernel_filter, k]
        programs["zelvok SOURCE DEST"] = [zelvok, text, os.devnull]
        print("64 MiB mixed text to /dev/null, median of %d rounds; each figure: time over tr's "
              "(over cat's)" % runs)
        for title, prefix in (("pinned to processor %d" % cpu, ["taskset", "-c", str(cpu)]),
                              ("every processor (%d)" % len(allowed), [])):
            print(title + ":")
            print("  %-20s %-16s %s" % ("", "regular file", "pipe"))
            pinned = {name: prefix + cmd for name, cmd in programs.items()}
            found = {}
            for pipe in (False, True):
                # The file mode reads no standard input: it is timed once, from the file.
                some = {n: c for n, c in pinned.items() if not (pipe and "SOURCE" in n)}
                found[pipe] = rounds(runs, some, lambda cmd, p=pipe: timed(cmd, text, p))
            for name in programs:
                if name == "tr":
                    continue
                cells = []
                for pipe in (False, True):
                    if name in found[pipe]:
                        cells.append("%.2f (%.2f)" % found[pipe][name])
                    else:
                        cells.append("")
                print(("  %-20s %-16s %s" % (name, cells[0], cells[1])).rstrip())
        startup = [batch([zelvok, "-f"]) / batch(["cat"]) for _ in range(max(runs, 25))]
        print("start-up on empty input, median of %d batches of %d starts: zelvok -f over cat %.2f"
              % (len(startup), STARTS, statistics.median(startup)))
        print("peak resident memory: filter, 1 KiB in %d KiB; 64 MiB in %d KiB; "
              "file mode, 64 MiB %d KiB" % (peak_kib([zelvok, "-f"], small),
                                             peak_kib([zelvok, "-f"], text),
                                             peak_kib([zelvok, text, os.devnull], os.devnull)))


if __name__ == "__main__":
    main()
