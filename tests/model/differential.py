"""Runs the built zelvok and the model on the same random cases and reports any difference.

usage: differential.py ZELVOK [CASES] [SEED]

ZELVOK_TEST_WRAPPER, as in the tests in C++, runs the program under a checker or an emulator,
which is given the name zelvok to find on a PATH that leads to the built program."""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

import zelvok_model as model

WRAPPER = [w.encode() for w in os.environ.get("ZELVOK_TEST_WRAPPER", "").split()]
NAMES = model.NAMES + ["beta", "GAMMA", "B", "iv", "IX", "x", "Beta\t"]


def rand_word(rng, alphabet, lo, hi):
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(lo, hi)))


def rand_key(rng):
    """Mostly valid configuration lines, with a fault now and then."""
    rotors = rng.sample(["I", "II", "III", "IV", "V", "VI", "VII", "VIII"], 3)
    parts = [rng.choice(["b", "c", "B"]), rng.choice(["Beta", "Gamma", "gamma"])] + rotors
    if rng.random() < 0.1:
        parts[rng.randrange(5)] = rng.choice(NAMES)
    for _ in range(4):
        v = rng.randint(1, 26) if rng.random() < 0.92 else rng.choice([0, 27, -3, 99])
        parts.append(rng.choice(["%d", "%02d", "+%d", "%03d"]) % v if v >= 0 else str(v))
    parts.append(rand_word(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz" + ("1" if rng.random() < 0.05
                                                                       else ""), 4, 4))
    for _ in range(rng.randint(0, 14)):
        parts.append(rand_word(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + ("7" if rng.random() < 0.03
                                                                   else ""), 2, 2))
    if rng.random() < 0.05:
        parts.insert(rng.randrange(len(parts)), rng.choice(["IV", "12", "AB"]))
    return rng.choice([" ", "  ", " \r"]).join(parts)


def rand_bytes(rng, n):
    pool = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    return bytes(rng.choice(pool) if rng.random() < 0.8 else rng.randrange(256) for _ in range(n))


def rand_console_line(rng):
    r = rng.random()
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    if r < 0.35:
        ws = [rand_word(rng, letters + "  .1\t", 1, 12) for _ in range(rng.randint(0, 5))]
        line = rng.choice(["in", "IN", "In"]) + " " + " ".join(ws)
    elif r < 0.45:
        line = "rotors " + " ".join(rng.choice(NAMES) for _ in range(rng.randint(3, 6)))
    elif r < 0.52:
        line = "rings " + " ".join(str(rng.randint(-1, 28)) for _ in range(rng.randint(3, 5)))
    elif r < 0.6:
        line = "bases " + rand_word(rng, letters + "1", 3, 5)
    elif r < 0.68:
        line = "plug " + " ".join(rand_word(rng, letters, 1, 3) if rng.random() < 0.1 else
                                  rand_word(rng, letters, 2, 2) for _ in range(rng.randint(0, 6)))
    elif r < 0.74:
        line = "unplug " + rng.choice(["all", "ALL", "al", rand_word(rng, letters, 0, 5), "A1"])
    elif r < 0.88:
        line = rng.choice(["config", "CONFIG", "debug", "help", "license", "conf", "", "   ",
                           "quit" if rng.random() < 0.2 else "config", "xyz", "help me"])
    elif r < 0.95:
        line = rand_word(rng, letters + " ", 70, 200)  # near and past the line limit
    else:
        line = "".join(chr(rng.randrange(256)) for _ in range(rng.randint(0, 90)))
    return line.encode("latin-1")


def rand_case(rng):
    kind = rng.random()
    files = {b"in": rand_bytes(rng, rng.randint(0, 3000))}
    if kind < 0.3:  # the filter with a key
        options = [[b"-f"], [b"-k", rand_key(rng).encode()]]
        rng.shuffle(options)
        args = [word for option in options for word in option]
        return args, rand_bytes(rng, rng.randint(0, 20000)), files
    if kind < 0.55:  # option vectors
        pool = [b"-f", b"-v", b"-h", b"-l", b"-k", b"-x", b"--", b"-", b"in", b"out", b"none",
                b"--filter", b"--key", b"--help=x", b"--he", b"-fk", b"--key=" + rand_key(rng).encode(),
                b"-k" + rand_key(rng).encode(), rand_key(rng).encode(), b"--version", b"--foo=1",
                b"-fv", b"", b"--=x"]
        args = [rng.choice(pool) for _ in range(rng.randint(0, 4))]
        return args, rand_bytes(rng, rng.randint(0, 200)), files
    # the console, sometimes with a key first
    lines = [rand_console_line(rng) for _ in range(rng.randint(0, 25))]
    data = b"\n".join(lines)
    if rng.random() < 0.7:
        data += b"\n"
    args = [b"-k", rand_key(rng).encode()] if rng.random() < 0.3 else []
    return args, data, files


def run_one(zelvok, seed):
    rng = random.Random(seed)
    args, stdin, files = rand_case(rng)
    expected_files = dict(files)
    want = model.run([b"zelvok"] + args, stdin, expected_files)
    with tempfile.TemporaryDirectory() as d:
        for name, content in files.items():
            with open(os.path.join(d, name.decode()), "wb") as f:
                f.write(content)
        p = subprocess.run(WRAPPER + [b"zelvok"] + args, input=stdin, capture_output=True, cwd=d,
                           executable=None if WRAPPER else zelvok, timeout=60)
        got_files = {}
        for name in os.listdir(d):
            with open(os.path.join(d, name), "rb") as f:
                got_files[name.encode()] = f.read()
    got = (p.stdout, p.stderr, p.returncode)
    if got != want or got_files != expected_files:
        return "seed %d args %r stdin %r\n  want %r\n  got  %r\n  files differ: %s" % (
            seed, args, stdin[:200], [w[:300] for w in want[:2]] + [want[2]],
            [g[:300] for g in got[:2]] + [got[2]], got_files != expected_files)
    return None


def main():
    zelvok = os.path.abspath(sys.argv[1])
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    if WRAPPER:
        os.environ["PATH"] = os.path.dirname(zelvok) + os.pathsep + os.environ.get("PATH", "")
    with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        failures = [f for f in pool.map(run_one, [zelvok] * cases, range(seed, seed + cases),
                                        chunksize=20) if f]
    for f in failures[:10]:
        print(f)
    print("%d passed, %d failed" % (cases - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
