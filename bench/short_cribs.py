#!/usr/bin/env python3
"""The crib search with short cribs, wheels and rings known: found or not, and how fast.

The plaintexts are German prose that ships in Debian and is neither in the language tables'
corpus nor in bench/traffic/: the translated messages of the German message catalogs in
/usr/share/locale/de/LC_MESSAGES (whatever packages put there; with --language en, the
English messages that they translate), in capitals, umlauts as AE OE
UE and sharp s as SS, X between words. A message is a random stretch of that text, enciphered by
the built zelvok under a random key (ten plug pairs, any wheels, rings and windows); the crib
is --crib-length letters of its plaintext at a random offset, given with --at unless --no-at.
Found means that the first key printed deciphers the message to its plaintext (zelvok -k).

With --windows the search is given the windows too, and searches the plugboard alone: what it
misses there, the settling of the true state misses, whatever the ranking before it.

With --wrong the search is given the rotors in another order than the message's, so that no key
it prints is the true one: the table shows the first key's score per triple, the tail that the
bar of real text for keys that fit a crib must stay above.

usage: bench/short_cribs.py BUILD_DIR [--crib-length 10] [--lengths 100,150] [--messages 20]
                            [--no-at] [--wrong] [--windows] [--language de] [--jobs 4]
                            [--seed 1]
"""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import traffic  # noqa: E402

LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ROTORS = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII"]


def catalog_text(language):
    words = []
    for text in traffic.catalogue_messages(language):
        text = text.upper()
        for a, b in (("Ä", "AE"), ("Ö", "OE"), ("Ü", "UE"), ("ß", "SS")):
            text = text.replace(a, b)
        words.extend(w for w in re.sub(r"[^A-Z]+", " ", text).split())
    return "X".join(words)


def zelvok(build, key, text):
    return subprocess.run([os.path.join(build, "zelvok"), "-f", "-k", key], input=text,
                          capture_output=True, text=True, check=True).stdout.strip()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--crib-length", type=int, default=10)
    p.add_argument("--lengths", default="100,150")
    p.add_argument("--messages", type=int, default=20)
    p.add_argument("--no-at", action="store_true")
    p.add_argument("--wrong", action="store_true")
    p.add_argument("--windows", action="store_true")
    p.add_argument("--language", choices=["de", "en"], default="de")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    text = catalog_text(a.language)
    if len(text) < 10000:
        sys.exit("short_cribs.py: too little text in /usr/share/locale/de/LC_MESSAGES")
    rng = random.Random(a.seed)
    rows = {}
    for length in [int(n) for n in a.lengths.split(",")]:
        for i in range(a.messages):
            start = rng.randrange(len(text) - length)
            plain = text[start:start + length]
            rotors = rng.sample(ROTORS, 3)
            reflector, greek = rng.choice(["b", "c"]), rng.choice(["Beta", "Gamma"])
            rings = [rng.randrange(26) + 1 for _ in range(4)]
            windows = "".join(rng.choice(LETTERS) for _ in range(4))
            plugs = rng.sample(LETTERS, 20)
            key = "%s %s %s %s %s %s" % (reflector, greek, " ".join(rotors),
                                         " ".join("%02d" % r for r in rings), windows,
                                         " ".join(plugs[k] + plugs[k + 1] for k in range(0, 20, 2)))
            cipher = zelvok(a.build, key, plain)
            at = rng.randrange(length - a.crib_length + 1)
            args = [os.path.join(a.build, "zelvok-search"), "--quiet", "--jobs=%d" % a.jobs,
                    "--language=" + a.language,
                    "--crib=" + plain[at:at + a.crib_length], "--reflector=" + reflector,
                    "--greek=" + greek,
                    "--rotors=" + " ".join(rotors[1:] + rotors[:1] if a.wrong else rotors),
                    "--rings=" + " ".join(str(r) for r in rings)]
            if not a.no_at:
                args.append("--at=%d" % at)
            if a.windows:
                args.append("--windows=" + windows)
            begin = time.monotonic()
            r = subprocess.run(args, input=cipher, capture_output=True, text=True)
            seconds = time.monotonic() - begin
            first = r.stdout.split("\n")[0].split("\t")
            found = len(first) > 1 and zelvok(a.build, first[0], cipher) == plain
            per_triple = int(first[2]) / (length - 2) if len(first) > 2 else 0
            print("| %d-%02d | %s | %d | %s | %.2f | %.1f |" % (
                length, i + 1, key, r.returncode, "yes" if found else "no", seconds, per_triple),
                flush=True)
            rows.setdefault(length, []).append((found, seconds, per_triple))
    print("\n| letters | found | median s | worst s | best per triple |\n|---|---|---|---|---|")
    every = [row for length in rows for row in rows[length]]
    for name, got in [(str(n), rows[n]) for n in rows] + [("all", every)]:
        times = [s for _, s, _ in got]
        print("| %s | %d of %d | %.2f | %.2f | %.1f |" % (
            name, sum(f for f, _, _ in got), len(got), statistics.median(times), max(times),
            max(t for _, _, t in got)))


if __name__ == "__main__":
    main()
