"""An independent model of zelvok, written from its documented behaviour: given the
arguments, standard input and files, it gives standard output, standard error, the exit
status and the files afterwards. The differential test runs it against the built program."""

NAMES = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII", "Beta", "Gamma", "b", "c"]
WIRINGS = [
    "EKMFLGDQVZNTOWYHXUSPAIBRCJ", "AJDKSIRUXBLHWTMCQGZNPYFVOE", "BDFHJLCPRTXVZNYEIWGAKMUSQO",
    "ESOVPZJAYQUIRHXLNFTGKDCMWB", "VZBRGITYUPSDNHLXAWMJQOFECK", "JPGVOUMFYQBENHZRDKASXLICTW",
    "NZJHGRCXMYSWBOUFAIVLPEKQDT", "FKQHTLXOCBJSPDZRAMEWNIUYGV", "LEYJVCNIXWPBQMDRTAKZGFUHOS",
    "FSOKANUERHMBTIYCWLQPZXVGJD", "ENKQAUYWJICOPBLMDXZVFTHRGS", "RDOBJNTKVEHMLFCWZAXGYIPSUQ",
]
NOTCHES = ["Q", "E", "V", "J", "Z", "ZM", "ZM", "ZM", "", "", "", ""]
FWD = [[ord(ch) - 65 for ch in w] for w in WIRINGS]
INV = []
for f in FWD:
    inv = [0] * 26
    for k, v in enumerate(f):
        inv[v] = k
    INV.append(inv)

import os
import re

_HERE = os.path.dirname(os.path.abspath(__file__))


def _version():
    """The version as the project's build file declares it."""
    with open(os.path.join(_HERE, "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(zelvok VERSION (\S+)", f.read()).group(1)


def _golden(name):
    """A fixed text as the golden file shared with the end-to-end tests holds it."""
    with open(os.path.join(_HERE, "..", "golden", name), "rb") as f:
        return f.read().replace(b"@VERSION@", _version().encode())


VERSION = _golden("version.txt")
BANNER = _golden("banner.txt")


class Exit(Exception):
    def __init__(self, status):
        self.status = status


class Machine:
    def __init__(self):
        self.slot = [10, 8, 0, 1, 2]
        self.pos = [0] * 5
        self.ring = [0] * 12
        self.plug = list(range(26))
        self.debug = False

    def notch(self, s):
        return chr(65 + self.pos[s]) in NOTCHES[self.slot[s]]

    def press(self, c):
        """c: a byte value 0..255; returns (byte, trace)."""
        if not (65 <= c <= 90 or 97 <= c <= 122):
            return c, b""
        left = self.notch(3)
        middle = self.notch(4) or left
        if left:
            self.pos[2] = (self.pos[2] + 1) % 26
        if middle:
            self.pos[3] = (self.pos[3] + 1) % 26
        self.pos[4] = (self.pos[4] + 1) % 26
        low = c >= 97
        i = c - (97 if low else 65)
        sig = self.plug[i]
        tr = [i, sig]
        for n, s in enumerate([4, 3, 2, 1, 0, 1, 2, 3, 4]):
            w = self.slot[s]
            p, r = self.pos[s], self.ring[w]
            contact = (sig + p - r) % 26
            wired = (FWD if n < 5 else INV)[w][contact]
            tr += [contact, wired]
            sig = (wired + r - p) % 26
        out = self.plug[sig]
        tr += [sig, out]
        trace = b"(" + bytes(65 + x for x in tr) + b")" if self.debug else b""
        return out + (97 if low else 65), trace

    def config(self):
        s = " ".join(NAMES[w] for w in self.slot) + " "
        s += "".join("%02d " % (self.ring[self.slot[i]] + 1) for i in range(1, 5))
        s += "".join(chr(65 + self.pos[i]) for i in range(1, 5))
        for i in range(26):
            if self.plug[i] > i:
                s += " " + chr(65 + i) + chr(65 + self.plug[i])
        return s.encode("latin-1") + b"\n"


def words(line):
    """Words split at runs of space, CR and LF (bytes)."""
    out, cur = [], bytearray()
    for b in line:
        if b in (32, 13, 10):
            if cur:
                out.append(bytes(cur))
                cur = bytearray()
        else:
            cur.append(b)
    if cur:
        out.append(bytes(cur))
    return out


def upper(b):
    return bytes(x - 32 if 97 <= x <= 122 else x for x in b)


def same_name(a, b):
    return upper(a) == upper(b)


def letter(x):
    if 65 <= x <= 90:
        return x - 65
    if 97 <= x <= 122:
        return x - 97
    return None


class Cursor:
    def __init__(self, line):
        self.words = words(line)
        self.first = self.words.pop(0) if self.words else None

    def next(self):
        return self.words.pop(0) if self.words else None


def atoi_ring(w):
    i = 0
    while i < len(w) and w[i] in b" \t\n\v\f\r":
        i += 1
    neg = False
    if i < len(w) and w[i] in b"+-":
        neg = w[i] == ord("-")
        i += 1
    j = i
    while j < len(w) and 48 <= w[j] <= 57:
        j += 1
    v = int(w[i:j]) if j > i else 0
    return -v if neg else v


def set_rotors(m, cur, out):
    choice = []
    for _ in range(5):
        w = cur.next()
        idx = -1
        if w is not None:
            for k, n in enumerate(NAMES):
                if same_name(n.encode(), w):
                    idx = k
                    break
        choice.append(idx)
    ok = (choice[0] in (10, 11) and choice[1] in (8, 9)
          and all(0 <= c <= 7 for c in choice[2:]) and len(set(choice)) == 5)
    if not ok:
        out.append(b"Bad rotor setting\n")
        return False
    m.slot = choice
    for c in choice:
        m.ring[c] = 0
    m.pos = [0] * 5
    return True


def set_rings(m, cur, out):
    vals = []
    for _ in range(4):
        w = cur.next()
        v = atoi_ring(w) if w is not None else 0
        if not 1 <= v <= 26:
            out.append(b"Bad ring setting\n")
            return False
        vals.append(v)
    for i, v in enumerate(vals):
        m.ring[m.slot[i + 1]] = v - 1
    m.pos = [0] * 5
    return True


def set_bases(m, cur, out):
    w = cur.next()
    if w is None or len(w) != 4 or any(letter(x) is None for x in w):
        out.append(b"Bad formatted bases\n")
        return False
    m.pos[1:5] = [letter(x) for x in w]
    return True


def free(m, i):
    k = m.plug[i]
    m.plug[k] = k
    m.plug[i] = i


def set_plugs(m, cur, out):
    pend = {}
    while True:
        w = cur.next()
        if w is None:
            break
        if len(w) != 2 or letter(w[0]) is None or letter(w[1]) is None:
            out.append(b"Bad plugboard setting\n")
            return False
        pend[letter(w[0])] = letter(w[1])
    for i in sorted(pend):
        j = pend[i]
        free(m, i)
        free(m, j)
        m.plug[i] = j
        m.plug[j] = i
    return True


def unplug(m, cur, out):
    w = cur.next()
    if w is None:
        out.append(b"Bad plugboard setting\n")
        return False
    if same_name(w, b"all"):
        marks = set(range(26))
    else:
        if any(letter(x) is None for x in w):
            out.append(b"Bad plugboard setting\n")
            return False
        marks = {letter(x) for x in w}
    for i in sorted(marks):
        free(m, i)
    return True


LICENSE_TEXT = _golden("license.txt")
HELP_TEXT = _golden("help.txt")


def console(m, data, out):
    out.append(BANNER)
    out.append(m.config())
    pos = 0
    while True:
        out.append(b"> ")
        if pos >= len(data):
            return
        nl = data.find(b"\n", pos)
        end = len(data) if nl < 0 else nl + 1
        line = data[pos:end]
        if len(line) >= 74 and not (len(line) == 74 and line.endswith(b"\n")):
            out.append(b"Line too long. Nothing done.\n")
            pos = end
            continue
        pos = end
        cur = Cursor(line)
        w = cur.first
        if w is None:
            continue
        if same_name(w, b"quit"):
            return
        if same_name(w, b"in"):
            out.append(b">>>>")
            while True:
                t = cur.next()
                if t is None:
                    break
                out.append(b" ")
                for c in t:
                    o, tr = m.press(c)
                    out.append(tr + bytes([o]))
            out.append(b"\n")
        elif same_name(w, b"debug"):
            m.debug = not m.debug
            out.append(b"Debug On\n" if m.debug else b"Debug Off\n")
        elif same_name(w, b"config"):
            out.append(m.config())
        elif same_name(w, b"help"):
            out.append(HELP_TEXT)
        elif same_name(w, b"license"):
            out.append(LICENSE_TEXT)
        else:
            ops = {b"ROTORS": set_rotors, b"RINGS": set_rings, b"BASES": set_bases,
                   b"PLUG": set_plugs, b"UNPLUG": unplug}
            op = ops.get(upper(w))
            if op is None:
                out.append(b"unknown command\n")
            elif op(m, cur, out):
                out.append(m.config())


USAGE = _golden("usage.txt").decode().replace("%", "%%").replace("@PROGRAM@", "%s")

LONG = {b"version": (0, "v"), b"help": (0, "h"), b"license": (0, "l"), b"key": (1, "k"),
        b"filter": (0, "f")}
SHORT = {ord(v): (a, v) for a, v in LONG.values()}


def scan(args):
    """Yields (code, text) for each option, then ("end", index of first operand)."""
    i = 1
    while i < len(args):
        e = args[i]
        if not e.startswith(b"-") or e == b"-":
            break
        if e == b"--":
            i += 1
            break
        if not e.startswith(b"--"):
            k = 1
            while k < len(e):
                c = e[k]
                if c not in SHORT:
                    yield "?", b"-" + bytes([c])
                    return
                has, v = SHORT[c]
                if not has:
                    yield v, None
                    k += 1
                    continue
                if k + 1 < len(e):
                    yield v, e[k + 1:]
                elif i + 1 < len(args):
                    i += 1
                    yield v, args[i]
                else:
                    yield ":", b"-" + bytes([c])
                    return
                break
            i += 1
            continue
        name, eq, value = e[2:].partition(b"=")
        if name not in LONG:
            yield "?", b"--" + name
            return
        has, v = LONG[name]
        if eq and not has:
            yield ";", b"--" + name
            return
        if eq:
            yield v, value
        elif not has:
            yield v, None
        elif i + 1 < len(args):
            i += 1
            yield v, args[i]
        else:
            yield ":", e
            return
        i += 1
    yield "end", i


def run(args, stdin=b"", files=None):
    """args: list of bytes, argv[0] first. files: dict name -> bytes (changed in place).
    Returns (stdout, stderr, status)."""
    files = {} if files is None else files
    out, err = [], []
    m = Machine()
    mode = "interactive"
    try:
        for code, text in scan(args):
            if code == "h":
                out.append((USAGE % "\0").encode().replace(b"\0", args[0]))
                raise Exit(0)
            if code == "v":
                out.append(VERSION)
                raise Exit(0)
            if code == "l":
                out.append(LICENSE_TEXT)
                raise Exit(0)
            if code == "f":
                mode = "filter"
            elif code == "k":
                line = b"key " + text  # read whole, however long
                cur = Cursor(line)
                if not (set_rotors(m, cur, out) and set_rings(m, cur, out)
                        and set_bases(m, cur, out) and set_plugs(m, cur, out)):
                    raise Exit(1)
            elif code == ":":
                err.append(b"zelvok: " + text + b" needs an argument\n")
                raise Exit(1)
            elif code == ";":
                err.append(b"zelvok: " + text + b" does not allow for arguments\n")
                raise Exit(1)
            elif code == "?":
                err.append(b"zelvok: unrecognized option " + text + b"\n")
                raise Exit(1)
            elif code == "end":
                first = text
        if first < len(args):
            if first + 1 >= len(args):
                err.append(b"zelvok: unspecified DEST file\n")
                raise Exit(1)
            if mode == "filter":
                err.append(b"zelvok: warning: --filter option ignored\n")
            src, dst = args[first], args[first + 1]
            if src not in files:
                err.append(b"zelvok: cannot open " + src + b"\n")
                raise Exit(1)
            if dst == b"":
                err.append(b"zelvok: cannot open \n")
                raise Exit(1)
            if src == dst:
                err.append(b"zelvok: " + src + b" and " + dst + b" are the same file\n")
                raise Exit(1)
            files[dst] = bytes(m.press(c)[0] for c in files[src])
        elif mode == "filter":
            out.append(bytes(m.press(c)[0] for c in stdin))
        else:
            console(m, stdin, out)
        raise Exit(0)
    except Exit as e:
        return b"".join(out), b"".join(err), e.status
