#!/usr/bin/env python3
"""Whole searches on wrong wheels: what the test for real text must not let through.

Each message is a piece of TEXT (one message a line, as bench/tuning_text.py writes it) of the
given length, enciphered under a random key (ten plug pairs, windows on a notch in every other
message) and garbled as bench/traffic.py garbles, then searched by zelvok-search with other
rotors and rings than the key's given, so that every state it climbs is wrong. It prints a line
for each key printed: the length, the message, the key's place, its score on triples and on
runs of four letters (both per run too), the seconds the search took and its status, which
must be 2. With --right the key's own wheels and rings are given instead, and "right" says
whether the first key printed deciphers nine letters in ten or more as sent.

usage: python3 bench/wrong_wheels.py BUILD TEXT [--language de|en] [--lengths 60,80,100,150]
           [--count 6] [--seed 1] [--top 3] [--jobs N] [--right]"""
import argparse
import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import traffic  # noqa: E402


def tables(language):
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "search", "common", "language_tables.inc")) as f:
        source = f.read()
    out = {}
    for name in ("trigram", "quadgram"):
        m = re.search(r"%s_%s = \{(.*?)\};" % (language, name), source, re.S)
        out[name] = [int(x) for x in m.group(1).split(",") if x.strip()]
    return out


def scores(t, plain):
    v = [ord(c) - 65 for c in plain]
    tri = sum(t["trigram"][(v[i - 2] * 26 + v[i - 1]) * 26 + v[i]] for i in range(2, len(v)))
    quad = sum(t["quadgram"][((v[i - 3] * 26 + v[i - 2]) * 26 + v[i - 1]) * 26 + v[i]]
               for i in range(3, len(v)))
    return tri, quad


def main():
    p = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1])
    p.add_argument("build")
    p.add_argument("text")
    p.add_argument("--language", default="de", choices=["de", "en"])
    p.add_argument("--lengths", default="60,80,100,150")
    p.add_argument("--count", type=int, default=6)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--top", type=int, default=3)
    p.add_argument("--jobs", type=int, default=0)
    p.add_argument("--right", action="store_true")
    args = p.parse_args()
    t = tables(args.language)
    with open(args.text) as f:
        text = "".join(f.read().split())
    rng = random.Random(args.seed)
    print("letters\tmessage\tplace\tscore\ttriples\truns of four\ta triple\ta run\tseconds\tstatus"
          + ("\tright" if args.right else ""))
    for length in [int(x) for x in args.lengths.split(",")]:
        for k in range(args.count):
            key, _ = traffic.random_key(rng, k % 2 == 1)
            start = rng.randrange(len(text) - length)
            plain = text[start:start + length]
            received, _ = traffic.garble(traffic.encipher(args.build, key, plain), rng)
            words = key.split()
            reflector, greek, rotors, rings = words[0], words[1], words[2:5], words[5:9]
            if not args.right:
                while True:
                    other = rng.sample(traffic.ROTORS, 3)
                    if other != rotors:
                        break
                rotors = other
                reflector, greek = rng.choice("bc"), rng.choice(["Beta", "Gamma"])
                rings = [str(rng.randint(1, 26)) for _ in range(4)]
            command = [os.path.join(args.build, "zelvok-search"), "--quiet",
                       "--language=" + args.language, "--top=%d" % args.top,
                       "--reflector=" + reflector, "--greek=" + greek,
                       "--rotors=" + " ".join(rotors), "--rings=" + " ".join(rings)]
            if args.jobs:
                command.append("--jobs=%d" % args.jobs)
            began = time.time()
            r = subprocess.run(command, input=received, capture_output=True, text=True)
            seconds = time.time() - began
            for place, line in enumerate(r.stdout.splitlines()):
                fields = line.split("\t")
                tri, quad = scores(t, fields[3])
                row = "%d\t%d\t%d\t%s\t%d\t%d\t%.1f\t%.1f\t%.0f\t%d" % (
                    length, k + 1, place + 1, fields[2], tri, quad, tri / (length - 2),
                    quad / (length - 3), seconds, r.returncode)
                if args.right:
                    same = sum(a == b for a, b in zip(fields[3], plain))
                    row += "\t" + ("yes" if place == 0 and same >= 0.9 * length else "no")
                print(row, flush=True)


if __name__ == "__main__":
    main()
