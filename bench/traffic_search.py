#!/usr/bin/env python3
"""zelvok-search on the traffic-like messages of bench/traffic/: found or not, and how fast.

Each message is searched with its reflector, greek rotor and rotors given, and its rings
unless --rings-unknown; the windows and the plugs are searched. The ciphertext engine gets the
message as received (garbled); the crib engine gets it too, with the message's crib cut to
--crib-length letters, at its offset (--at) unless --no-at. A message counts as found when the
first key printed deciphers the message's ungarbled ciphertext (the plaintext enciphered with
the true key by zelvok) to its plaintext, checked with `zelvok -f -k KEY`: the key is right up
to settings that give the same letters. "right" says how many letters that key gets right, and
"score" is the score the search printed for it; for a miss, "key given" is the score that
zelvok-search prints when the whole true key is given (windows and plugs too, without a crib;
its climb may still plug the six letters that the key leaves unplugged, so this is the true
key's score or that of a neighbour that scores higher): above "score", the search missed a
better key; below it, the score ranks a wrong key first.

With --three-rotor, each message is enciphered again under its key in the three-rotor machine's
setting (reflector b with Beta or c with Gamma, at window A with ring 01; the rotors, their
rings and windows and the plugs as they were) and garbled at the same letters by the same
shifts, and searched with its greek window given: a space of 17,576 start states.

usage: bench/traffic_search.py BUILD_DIR [--engine ciphertext|crib] [--language de|en]
           [--lengths 60,80] [--crib-length 14] [--no-at] [--rings-unknown] [--three-rotor]
           [--jobs N] [--effort N] [--limit N] [--timeout S] [--only NAME,NAME]
           [--outputs FILE]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def read_set(path):
    messages = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, letters, key, notch, garbled, received, plain, at, crib, page = \
                line.rstrip("\n").split("\t")
            messages.append({"name": name, "letters": int(letters), "key": key, "notch": notch,
                             "garbled": garbled, "received": received, "plain": plain,
                             "at": int(at), "crib": crib, "page": page})
    return messages


def zelvok(build, key, text):
    r = subprocess.run([os.path.join(build, "zelvok"), "-f", "-k", key], input=text,
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("traffic_search.py: zelvok refused the key %r: %s" % (key, r.stderr.strip()))
    return r.stdout.strip()


def three_rotor(build, m):
    """The message under its key in the three-rotor machine's setting, garbled as it was."""
    words = m["key"].split()
    words[1] = {"b": "Beta", "c": "Gamma"}[words[0]]
    words[5] = "01"
    words[9] = "A" + words[9][1:]
    key = " ".join(words)
    sent = zelvok(build, m["key"], m["plain"])
    again = zelvok(build, key, m["plain"])
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    received = "".join(
        letters[(letters.index(a) + letters.index(r) - letters.index(c)) % 26]
        for a, r, c in zip(again, m["received"], sent))
    return dict(m, key=key, received=received)


def search_arguments(args, m):
    words = m["key"].split()
    command = [os.path.join(args.build, "zelvok-search"), "--quiet", "--jobs=%d" % args.jobs,
               "--language=" + args.language, "--reflector=" + words[0], "--greek=" + words[1],
               "--rotors=" + " ".join(words[2:5])]
    if args.effort > 1:
        command.append("--effort=%d" % args.effort)
    if args.three_rotor:
        command.append("--windows=A???")
    if not args.rings_unknown:
        command.append("--rings=" + " ".join(str(int(r)) for r in words[5:9]))
    if args.engine == "crib":
        command.append("--crib=" + m["crib"][:args.crib_length])
        if not args.no_at:
            command.append("--at=%d" % m["at"])
    return command


def true_score(args, m):
    """The score of the search with the whole key given."""
    words = m["key"].split()
    command = [os.path.join(args.build, "zelvok-search"), "--quiet", "--jobs=1",
               "--language=" + args.language, "--reflector=" + words[0], "--greek=" + words[1],
               "--rotors=" + " ".join(words[2:5]),
               "--rings=" + " ".join(str(int(r)) for r in words[5:9]), "--windows=" + words[9],
               "--plugs=" + " ".join(words[10:])]
    r = subprocess.run(command, input=m["received"] + "\n", capture_output=True, text=True)
    first = r.stdout.split("\n")[0].split("\t")
    return first[2] if r.returncode == 0 and len(first) >= 4 else "-"


def run(args, m):
    """Searches one message; returns its row of the report."""
    command = search_arguments(args, m)
    start = time.monotonic()
    try:
        r = subprocess.run(command, input=m["received"] + "\n", capture_output=True, text=True,
                           timeout=args.timeout)
        status, output = str(r.returncode), r.stdout
    except subprocess.TimeoutExpired:
        status, output = "timeout", ""
    seconds = time.monotonic() - start
    found, right, score, key = False, 0, "-", "-"
    first = output.split("\n")[0].split("\t")
    if status == "0" and len(first) >= 4:
        key, score = first[0], first[2]
        ungarbled = zelvok(args.build, m["key"], m["plain"])
        letters = zelvok(args.build, key, ungarbled)
        right = sum(a == b for a, b in zip(letters, m["plain"]))
        found = letters == m["plain"]
    if args.outputs:
        with open(args.outputs, "a") as f:
            f.write("%s\t%s\t%.2f\t%s\n%s" % (m["name"], status, seconds, " ".join(command[1:]),
                                             output))
    given = "-" if found else true_score(args, m)
    return {"message": m, "found": found, "status": status, "seconds": seconds, "right": right,
            "score": score, "given": given, "key": key}


def numbers(text):
    try:
        return {int(n) for n in text.split(",")}
    except ValueError:
        raise argparse.ArgumentTypeError("not a list of numbers: %r" % text)


def main():
    parser = argparse.ArgumentParser(description="zelvok-search on the traffic-like messages.")
    parser.add_argument("build", help="the build folder with zelvok and zelvok-search")
    parser.add_argument("--engine", choices=["ciphertext", "crib"], default="ciphertext")
    parser.add_argument("--language", choices=["de", "en"], default="de")
    parser.add_argument("--lengths", type=numbers, help="only messages of these lengths, e.g. 60,80")
    parser.add_argument("--crib-length", type=int, default=14, help="letters of the crib, 1 to 14")
    parser.add_argument("--no-at", action="store_true", help="the crib's offset is not given")
    parser.add_argument("--rings-unknown", action="store_true", help="the rings are searched too")
    parser.add_argument("--three-rotor", action="store_true",
                        help="the three-rotor machine's setting, the greek window given")
    parser.add_argument("--jobs", type=int, default=8, help="zelvok-search's threads")
    parser.add_argument("--effort", type=int, default=1, help="zelvok-search's --effort")
    parser.add_argument("--limit", type=int, help="at most N messages of each length")
    parser.add_argument("--timeout", type=float, help="seconds before a search counts as a miss")
    parser.add_argument("--only", help="only these messages, e.g. de-060-01,de-080-02")
    parser.add_argument("--outputs", help="append each search's command and output to FILE")
    parser.add_argument("--sets", default=os.path.join(os.path.dirname(__file__), "traffic"))
    args = parser.parse_args()
    if not 1 <= args.crib_length <= 14:
        parser.error("--crib-length must be 1 to 14")

    messages = read_set(os.path.join(args.sets, args.language + ".tsv"))
    if args.lengths:
        messages = [m for m in messages if m["letters"] in args.lengths]
    if args.only:
        wanted = set(args.only.split(","))
        messages = [m for m in messages if m["name"] in wanted]
    if args.limit:
        kept, seen = [], {}
        for m in messages:
            seen[m["letters"]] = seen.get(m["letters"], 0) + 1
            if seen[m["letters"]] <= args.limit:
                kept.append(m)
        messages = kept
    if not messages:
        sys.exit("traffic_search.py: no message matches")
    if args.three_rotor:
        messages = [three_rotor(args.build, m) for m in messages]

    print("| message | letters | notch | garbled | found | status | seconds | right | score | "
          "key given |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    rows = []
    for m in messages:
        r = run(args, m)
        rows.append(r)
        print("| %s | %d | %s | %d | %s | %s | %.2f | %s | %s | %s |" % (
            m["name"], m["letters"], m["notch"], len(m["garbled"].split(",")),
            "yes" if r["found"] else "no", r["status"], r["seconds"],
            "%d/%d" % (r["right"], m["letters"]), r["score"], r["given"]), flush=True)

    print()
    print("| letters | found | median s | worst s |")
    print("|---|---|---|---|")
    groups = sorted({r["message"]["letters"] for r in rows})
    for n in groups + ["all"]:
        group = [r for r in rows if n == "all" or r["message"]["letters"] == n]
        times = [r["seconds"] for r in group]
        print("| %s | %d of %d | %.2f | %.2f |" % (n, sum(r["found"] for r in group), len(group),
                                                  statistics.median(times), max(times)))


if __name__ == "__main__":
    main()
