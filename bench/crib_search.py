#!/usr/bin/env python3
"""The crib search on messages with known keys: found or not, time and states per second.

Messages are naval-style German plaintexts put together here from phrases of this script (X
between words, numbers spelled out), none taken from the language tables' corpus, enciphered
by the built zelvok with random keys: ten plug pairs, any wheels, windows on and just before
notches, and in every other message a double step of the middle rotor inside the crib. The
U-264 message comes last. Four cases:
  a  reflector, greek, rotors and rings known; 14-letter crib at a known offset
  b  reflector and greek known; 25-letter crib at a known offset
  c  as a, the crib's offset unknown
  d  nothing known; 25-letter crib at a known offset
Found means that the first key printed deciphers the whole message (checked with zelvok -k).

usage: bench/crib_search.py BUILD_DIR [--cases abcd] [--messages N] [--jobs N] [--seed S]
                            [--only m01,U-264] [--outputs FILE]
"""
import argparse
import random
import re
import subprocess
import sys
import time

ROTORS = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII"]
NOTCHES = {"I": "Q", "II": "E", "III": "V", "IV": "J", "V": "Z", "VI": "ZM", "VII": "ZM", "VIII": "ZM"}
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"

NUMBERS = ["NULL", "EINS", "ZWO", "DREI", "VIER", "FUENF", "SECHS", "SIEBEN", "ACHT", "NEUN"]
PHRASES = [
    "AN BEFEHLSHABER DER UNTERSEEBOOTE", "VON FLOTTILLENCHEF", "GELEITZUG IN SICHT",
    "FEIND STEUERT NORDOST", "STANDORT QUADRAT {l}{l} {n}{n}{n}{n}", "KURS {n} {n} {n} GRAD",
    "FAHRT {n} {n} SEEMEILEN", "WETTER BEWOELKT WIND AUS WEST STAERKE {n}",
    "SEEGANG {n} SICHT {n} SEEMEILEN", "TREIBSTOFF FUER {n} TAGE", "AUF TAUCHSTATION GEGANGEN",
    "ZERSTOERER HAT WASSERBOMBEN GEWORFEN", "DAMPFER VERSENKT {n} {n} TONNEN",
    "ERBITTE NEUE ANWEISUNG", "MARSCHIERE NACH HAFEN", "ANGRIFF ABGEBROCHEN",
    "FLUGZEUG GESICHTET", "TORPEDO FEHLSCHUSS", "NACHSCHUB ERWARTET IM MORGENGRAUEN",
    "MELDE AUSFALL DES DIESELS", "LAGE UNVERAENDERT", "FUNKSTILLE BIS AUF WEITERES",
    "BOOT KLAR ZUM ANGRIFF", "BESATZUNG WOHLAUF", "NEBEL UEBER DER BANK",
    "RUECKMARSCH ANGETRETEN", "KONVOI ZERSTREUT SICH NACH SUEDEN", "EIS IM OSTEN GEMELDET",
    "SCHIFF MIT KURS AUF DIE KUESTE", "UHRZEIT {n}{n} {n}{n}",
]

U264_KEY = "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX"
U264_CIPHER = ("NCZWVUSXPNYMINHZXMQXSFWXWLKJAHSHNMCOCCAKUQPMKCSMHKSEINJUSBLKIOSXCKUBHMLLXCSJUSRR"
               "DVKOHULXWCCBGVLIYXEOAHXRHKKFVDREWEZLXOBAFGYUJQUKGRTVUKAMEURBVEKSUHHVOYHABCJWMAK"
               "LFKLMYFVNRIZRVVRTKOFDANJMOLBGFFLEOPRGTFLVRHOWOPBEKVWMUQFMPWPARMFHAGKXIIBG")


def plaintext(rng, low=150, high=260):
    words = []
    while len("X".join(words)) < low:
        p = rng.choice(PHRASES)
        p = re.sub(r"\{n\}", lambda _: rng.choice(NUMBERS) + " ", p)
        p = re.sub(r"\{l\}", lambda _: rng.choice(LETTERS), p)
        words.extend(p.split())
    return "X".join(words)[:high]


def stepping(rotors, windows, length):
    """For each key press, whether the middle rotor took a double step (moved with the left)."""
    _, middle, right = rotors
    w = [LETTERS.index(c) for c in windows[1:]]
    doubles = []
    for _ in range(length):
        left_moves = LETTERS[w[1]] in NOTCHES[middle]
        middle_moves = LETTERS[w[2]] in NOTCHES[right] or left_moves
        if left_moves:
            w[0] = (w[0] + 1) % 26
        if middle_moves:
            w[1] = (w[1] + 1) % 26
        w[2] = (w[2] + 1) % 26
        doubles.append(left_moves)
    return doubles


def random_message(rng, index):
    text = plaintext(rng)
    while True:
        reflector, greek = rng.choice([("b", "Beta"), ("c", "Gamma"), ("b", "Gamma"), ("c", "Beta")])
        rotors = rng.sample(ROTORS, 3)
        rings = [rng.randint(1, 26) for _ in range(4)]
        windows = [rng.choice(LETTERS) for _ in range(4)]
        # Windows on and just before notches: the right rotor's, and the middle one's.
        windows[3] = LETTERS[(LETTERS.index(rng.choice(NOTCHES[rotors[2]])) - rng.randint(0, 1)) % 26]
        if index % 3 == 0:
            windows[2] = LETTERS[(LETTERS.index(rng.choice(NOTCHES[rotors[1]])) - rng.randint(0, 1)) % 26]
        doubles = stepping(rotors, windows, len(text))
        if index % 2 == 0:
            inside = [a for a in range(0, len(text) - 25) if any(doubles[a + 1:a + 24])]
            if not inside:
                continue
            at = rng.choice(inside)
        else:
            at = rng.randint(0, len(text) - 25)
        break
    letters = rng.sample(LETTERS, 20)
    plugs = " ".join(letters[i] + letters[i + 1] for i in range(0, 20, 2))
    key = "%s %s %s %s %s" % (reflector, greek, " ".join(rotors),
                              " ".join("%02d" % r for r in rings), "".join(windows))
    return {"name": "m%02d" % (index + 1), "key": key + " " + plugs, "plain": text, "at": at,
            "reflector": reflector, "greek": greek, "rotors": " ".join(rotors),
            "rings": " ".join(str(r) for r in rings), "double": index % 2 == 0}


def zelvok(build, key, text):
    return subprocess.run([build + "/zelvok", "-f", "-k", key], input=text.encode(),
                          capture_output=True, check=True).stdout.decode()


def case_args(message, case):
    crib = message["plain"][message["at"]:message["at"] + (14 if case in "ac" else 25)]
    args = ["--crib=" + crib]
    if case != "c":
        args.append("--at=%d" % message["at"])
    if case in "abc":
        args += ["--reflector=" + message["reflector"], "--greek=" + message["greek"]]
    if case in "ac":
        args += ["--rotors=" + message["rotors"], "--rings=" + message["rings"]]
    return args


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--cases", default="abcd")
    p.add_argument("--messages", type=int, default=20)
    p.add_argument("--jobs", type=int, default=0)
    p.add_argument("--seed", type=int, default=1942)
    p.add_argument("--only", default="", help="comma-separated message names, e.g. m01,U-264")
    p.add_argument("--outputs", default="", help="a file to write every search's output to")
    a = p.parse_args()
    rng = random.Random(a.seed)
    messages = [random_message(rng, i) for i in range(a.messages)]
    for m in messages:
        m["cipher"] = zelvok(a.build, m["key"], m["plain"])
    u = {"name": "U-264", "key": U264_KEY, "cipher": U264_CIPHER, "at": 0, "reflector": "b",
         "greek": "Beta", "rotors": "II IV I", "rings": "1 1 1 22", "double": False}
    u["plain"] = zelvok(a.build, U264_KEY, U264_CIPHER)
    messages.append(u)
    if a.only:
        messages = [m for m in messages if m["name"] in a.only.split(",")]
    jobs = ["--jobs=%d" % a.jobs] if a.jobs else []
    print("| message | letters | crib at | double step in crib | case | found | seconds | estimate | states | states/s |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    summary = {}
    for case in a.cases:
        for m in messages:
            args = case_args(m, case) + jobs
            est = subprocess.run([a.build + "/zelvok-search", "--estimate"] + args,
                                 input=m["cipher"].encode(), capture_output=True)
            states = int(est.stdout.split()[0]) if est.returncode == 0 else 0
            guess = re.search(rb"about ([0-9:]+)", est.stdout)
            expected = 0
            if guess:
                for part in guess.group(1).split(b":"):
                    expected = expected * 60 + int(part)
            start = time.monotonic()
            r = subprocess.run([a.build + "/zelvok-search", "--quiet"] + args,
                               input=m["cipher"].encode(), capture_output=True)
            seconds = time.monotonic() - start
            if a.outputs:
                with open(a.outputs, "a") as f:
                    f.write("%s %s status %d\n%s" % (m["name"], case, r.returncode, r.stdout.decode()))
            found = False
            if r.returncode == 0:
                key, _, _, plain = r.stdout.decode().splitlines()[0].split("\t")
                again = re.sub("[^A-Z]", "", zelvok(a.build, key, m["cipher"]))
                found = plain == again == re.sub("[^A-Z]", "", m["plain"].upper())
            summary.setdefault(case, []).append((found, seconds))
            print("| %s | %d | %d | %s | %s | %s | %.2f | %d | %.3g | %.3g |" % (
                m["name"], len(m["cipher"].strip()), m["at"], "yes" if m["double"] else "no",
                case, "yes" if found else "NO", seconds, expected, states, states / seconds),
                flush=True)
    print()
    for case, runs in summary.items():
        times = sorted(s for _, s in runs)
        print("case %s: found %d of %d; seconds median %.2f, worst %.2f" % (
            case, sum(f for f, _ in runs), len(runs), times[len(times) // 2], times[-1]))
    return 0 if all(f for runs in summary.values() for f, _ in runs) else 1


if __name__ == "__main__":
    sys.exit(main())
