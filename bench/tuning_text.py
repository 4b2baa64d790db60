#!/usr/bin/env python3
"""Traffic-like text to tune the search on, made from this machine's gettext catalogues: each
catalogue message of German (or the English message that it translates) rewritten as the traffic
was written, by bench/traffic.py's rules, one message a line. The catalogues are outside the
language corpus and the benchmark's messages; which are installed differs between machines, so
the text does too.

usage: python3 bench/tuning_text.py de|en > TEXT"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import traffic  # noqa: E402


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("de", "en"):
        sys.exit(__doc__.rsplit("\n", 1)[-1])
    lang = sys.argv[1]
    rng = random.Random(7)
    out = []
    for text in traffic.catalogue_messages(lang):
        words = traffic.traffic_words([text], lang, rng)
        if len(words) >= 3:
            out.append(traffic.join(words, rng))
    print("\n".join(out))


if __name__ == "__main__":
    main()
