#!/usr/bin/env python3
"""Makes the traffic-like message sets of bench/traffic/: plaintexts written as naval traffic
was, enciphered by the built zelvok under random keys, then garbled as in transmission.

The prose is none of ours and none of the language tables' corpus (the fortunes):
  German   the manual pages of Debian's manpages-de (/usr/share/man/de/, as the package lists)
  English  the manual pages of Debian's manpages (/usr/share/man/man1 to man8, as it lists)
Each page is rendered by `man -l` on one very long line a paragraph, and only running prose is
kept: body paragraphs of the description and notes sections, at the body's indent (option
tables, examples and code are indented deeper or lie in other sections), cut into sentences,
of which those with a character of code (/ _ = < > * [ ] { } $ \\ @ # | ~), a word mixing
letters and digits, a word in camel case or one beginning with a dash are dropped. A message
is a stretch of consecutive sentences of one page, each page used once.

The text is then written as the traffic was:
  - capitals only; AE, OE, UE for the umlauts, SS for sharp s, other accents dropped;
  - each digit spelled out (German NULL EINS ZWO DREI VIER FUENF SECHS SIEBEN ACHT NEUN,
    English ZERO ONE TWO ... NINE), each a word of its own;
  - the clipped style: articles dropped at times (German DER DIE DAS ... EIN EINE, p 0.5;
    English THE p 0.7, A AN p 0.5), small filler words at times (p 0.3), and the common words
    and phrases of ABBREVIATIONS written short at times (p 0.6);
  - important words doubled, as operators did: in four messages of five one or two words of
    eight letters or more (in German nouns alone, written with a capital inside a sentence)
    are sent twice;
  - X between words; in one message of five the words run together, and in the rest a word
    boundary is dropped now and then (p 0.08);
  - cut to the message's length, in letters.
After enciphering with `BUILD/zelvok -f -k KEY`, 1 to 3% of the ciphertext's letters (in whole
letters, so one in a message of 60) are replaced by a random other letter, as in a garbled
reception.

Keys: ten plug pairs, reflector b or c, greek Beta or Gamma, three different rotors of I to
VIII, every ring and window random. In every other message the right or the middle window is
on a notch or one letter before it, so that the middle rotor steps (right) or double-steps
(middle; when it is one before its notch, the right window is on or before its own) in the
first letters. The notch column says which: right-on, right-before, middle-on, middle-before.

For each message a crib: 14 letters of the plaintext at a random offset where none of the
ciphertext's letters is garbled.

usage: bench/traffic.py BUILD_DIR [--out bench/traffic] [--seed 1943] [--languages de,en] [--check]

The committed sets were made with the seed 1943 from manpages-de 4.18.1-1 and manpages 6.03-2,
rendered by man-db 2.11.2 and groff 1.22.4; other versions give other messages. With --check,
nothing is made: each message of the sets in --out is checked against zelvok (its plaintext,
enciphered with its key, differs from the ciphertext at the garbled letters alone, by 1 to 3%,
and its crib is its plaintext's, clear of them).
"""
import argparse
import gettext
import glob
import math
import os
import random
import re
import subprocess
import sys
import unicodedata

LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ROTORS = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII"]
NOTCHES = {"I": "Q", "II": "E", "III": "V", "IV": "J", "V": "Z", "VI": "ZM", "VII": "ZM", "VIII": "ZM"}

# What each language's set holds: letters -> messages.
COUNTS = {
    "de": {60: 10, 80: 10, 100: 10, 125: 10, 150: 10, 200: 10, 250: 10, 300: 10},
    "en": {60: 3, 80: 3, 100: 10, 125: 3, 150: 3, 200: 3, 250: 3, 300: 3},
}
PACKAGES = {"de": "manpages-de", "en": "manpages"}
SECTIONS = {"de": {"BESCHREIBUNG", "ANMERKUNGEN", "HINWEISE"}, "en": {"DESCRIPTION", "NOTES"}}

NUMBERS = {
    "de": ["NULL", "EINS", "ZWO", "DREI", "VIER", "FUENF", "SECHS", "SIEBEN", "ACHT", "NEUN"],
    "en": ["ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"],
}
# Written abbreviations of the prose, spelled out before the text is clipped again.
EXPANSIONS = {
    "de": [("z. B.", "zum Beispiel"), ("z.B.", "zum Beispiel"), ("d. h.", "das heißt"),
           ("d.h.", "das heißt"), ("u. a.", "unter anderem"), ("u.a.", "unter anderem"),
           ("bzw.", "beziehungsweise"), ("usw.", "und so weiter"), ("etc.", "und so weiter"),
           ("ggf.", "gegebenenfalls"), ("evtl.", "eventuell"), ("ca.", "circa"),
           ("Nr.", "Nummer"), ("vgl.", "vergleiche"), ("inkl.", "inklusive"), ("bspw.", "beispielsweise")],
    "en": [("e.g.", "for example"), ("i.e.", "that is"), ("etc.", "and so on"),
           ("cf.", "compare"), ("vs.", "versus"), ("approx.", "approximately")],
}
# The traffic's short forms, word or phrase (capitals, one space between words) -> short.
ABBREVIATIONS = {
    "de": {"UND": "U", "NACH": "N", "ODER": "OD", "NUMMER": "NR",
           "ZUM BEISPIEL": "ZB", "DAS HEISST": "DH", "UNTER ANDEREM": "UA",
           "BEZIEHUNGSWEISE": "BZW", "UND SO WEITER": "USW", "GEGEBENENFALLS": "GGF",
           "EVENTUELL": "EVTL", "CIRCA": "CA", "VERGLEICHE": "VGL", "INKLUSIVE": "INKL", "BEISPIELSWEISE": "BSPW",
           "SOGENANNTE": "SOG", "SOGENANNTEN": "SOG", "INSBESONDERE": "INSBES",
           "MINDESTENS": "MIND", "HOECHSTENS": "HOECHST", "BETREFF": "BETR",
           "ANGABE": "ANG", "ANGABEN": "ANG", "VERBINDUNG": "VERB", "NACHRICHT": "NACHR",
           "MELDUNG": "MLDG", "BEFEHL": "BEF", "SOFORT": "SOF"},
    "en": {"FROM": "FM", "NUMBER": "NR", "MESSAGE": "MSG", "MESSAGES": "MSGS",
           "INFORMATION": "INFO", "REFERENCE": "REF", "SHOULD": "SHD", "WOULD": "WLD",
           "COULD": "CLD", "IMMEDIATELY": "IMMED", "ACKNOWLEDGE": "ACK", "REQUEST": "REQ",
           "THROUGH": "THRU", "ABOUT": "ABT", "SUBJECT": "SUBJ", "FOR EXAMPLE": "EG",
           "THAT IS": "IE", "AND SO ON": "ETC", "APPROXIMATELY": "APPROX",
           "RECEIVED": "RECD", "REQUIRED": "REQD", "FOLLOWING": "FOLG", "WITHOUT": "WO",
           "BETWEEN": "BTWN", "POSITION": "POSN", "DIRECTORY": "DIR"},
}
ARTICLES = {
    "de": ({"DER", "DIE", "DAS", "DEN", "DEM", "DES"}, 0.5,
           {"EIN", "EINE", "EINEN", "EINEM", "EINER", "EINES"}, 0.5),
    "en": ({"THE"}, 0.7, {"A", "AN"}, 0.5),
}
FILLERS = {
    "de": {"AUCH", "NOCH", "JEDOCH", "BEREITS", "ETWA", "DANN", "ZWAR", "ALSO", "DOCH",
           "EBEN", "NUN", "JA", "SCHON", "EINFACH", "GENAU", "DABEI", "HIERBEI", "SOMIT"},
    "en": {"ALSO", "JUST", "THEN", "SIMPLY", "ONLY", "VERY", "THAT", "WHICH", "REALLY",
           "HOWEVER", "THUS", "MERELY"},
}
CODE_CHARACTERS = set("/_=<>*[]{}$\\@#|~^`+%&")


def catalogue_messages(language):
    """The installed German gettext catalogues' messages of 40 characters or more that hold no
    code (for "en", the English messages that they translate), catalogue by catalogue."""
    for path in sorted(glob.glob("/usr/share/locale/de/LC_MESSAGES/*.mo")):
        try:
            with open(path, "rb") as f:
                catalogue = gettext.GNUTranslations(f)
        except Exception:  # a catalogue that gettext cannot read is left out
            continue
        texts = catalogue._catalog.values() if language == "de" else catalogue._catalog.keys()
        for text in texts:
            if isinstance(text, str) and len(text) >= 40 and \
                    not re.search(r"[%<>{}\\/_=$@#|~]", text):
                yield text


def page_files(package):
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True)
    files = [f for f in listing.stdout.split("\n") if f.endswith(".gz") and "/man/" in f]
    return sorted(f for f in files if os.path.isfile(f) and not os.path.islink(f))


def render(path):
    """The page as text, a paragraph a line, with its section headings."""
    env = dict(os.environ, MANWIDTH="5000", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    man = subprocess.run(["man", "-l", "-E", "UTF-8", path], capture_output=True, env=env)
    col = subprocess.run(["col", "-bx"], input=man.stdout, capture_output=True)
    return col.stdout.decode("utf-8", "replace")


def prose_runs(text, language):
    """Runs of consecutive prose sentences of the page's description and notes."""
    runs, run, section = [], [], None
    for line in text.split("\n"):
        if line and not line[0].isspace():
            section = line.strip().upper()
            runs.append(run)
            run = []
            continue
        if section not in SECTIONS[language] or not line.strip():
            continue
        if not line.startswith("       ") or line.startswith("        "):
            runs.append(run)  # a subheading, a table, an example: the run ends
            run = []
            continue
        for sentence in sentences(line.strip(), language):
            if sentence is None:
                runs.append(run)
                run = []
            else:
                run.append(sentence)
    runs.append(run)
    return [r for r in runs if r]


def sentences(paragraph, language):
    """The paragraph's sentences, None in place of each that is not running prose."""
    paragraph = re.sub(r"(\w)\(\d\w*\)", r"\1", paragraph)  # a page's section: read(2)
    for short, full in EXPANSIONS[language]:
        paragraph = paragraph.replace(short, full)
    for s in re.split(r"(?<=[.!?])\s+(?=[A-ZÄÖÜ„\"])", paragraph):
        yield s if is_prose(s) else None


def is_prose(s):
    if not s.endswith(".") or not s[0].isupper() or len(s.split()) < 6:
        return False
    if any(c in CODE_CHARACTERS for c in s):
        return False
    for w in re.findall(r"[^\s,.;:!?()\"„“”‘’'«»]+", s):
        if w.startswith(("-", "‐")):
            return False
        if any(c.isdigit() for c in w) and any(c.isalpha() for c in w):
            return False
        if re.search(r"[a-zäöü][A-ZÄÖÜ]", w):
            return False
    return True


def capitals(word):
    """A word in the traffic's letters: capitals, umlauts as AE OE UE, sharp s as SS."""
    word = word.upper().replace("Ä", "AE").replace("Ö", "OE").replace("Ü", "UE")
    word = word.replace("ẞ", "SS").replace("ß", "SS")
    word = unicodedata.normalize("NFKD", word)
    return "".join(c for c in word if c in LETTERS)


def traffic_words(run, language, rng):
    """The run's words as the traffic wrote them."""
    words, nouns = [], []
    for sentence in run:
        sentence = sentence.replace("'", "").replace("’", "")  # don't: DONT
        for i, raw in enumerate(re.findall(r"[^\W_]+", sentence)):
            if raw.isdigit():
                words.extend(NUMBERS[language][int(d)] for d in raw)
                continue
            w = capitals(raw)
            if not w:
                continue
            noun = (i > 0 and raw[0].isupper() and raw[1:].islower()) if language == "de" else True
            if noun and len(w) >= 8 and w not in ABBREVIATIONS[language]:
                nouns.append(len(words))
            words.append(w)
    definite, p_definite, indefinite, p_indefinite = ARTICLES[language]
    out = []
    candidates = rng.sample(nouns, min(len(nouns), rng.choice([0, 1, 1, 2, 2])))
    i = 0
    while i < len(words):
        for n in (3, 2):
            phrase = " ".join(words[i:i + n])
            if len(words[i:i + n]) == n and phrase in ABBREVIATIONS[language] and rng.random() < 0.6:
                out.append(ABBREVIATIONS[language][phrase])
                i += n
                break
        else:
            w = words[i]
            if w in definite and rng.random() < p_definite:
                pass
            elif w in indefinite and rng.random() < p_indefinite:
                pass
            elif w in FILLERS[language] and rng.random() < 0.3:
                pass
            elif w in ABBREVIATIONS[language] and rng.random() < 0.6:
                out.append(ABBREVIATIONS[language][w])
            else:
                out.append(w)
                if i in candidates:
                    out.append(w)
            i += 1
    return out


def join(words, rng):
    run_together = rng.random() < 0.2
    text = words[0]
    for w in words[1:]:
        text += w if run_together or rng.random() < 0.08 else "X" + w
    return text


def random_key(rng, notch):
    reflector = rng.choice("bc")
    greek = rng.choice(["Beta", "Gamma"])
    rotors = rng.sample(ROTORS, 3)
    rings = [rng.randint(1, 26) for _ in range(4)]
    windows = [rng.choice(LETTERS) for _ in range(4)]

    def near(rotor):  # a window on one of the rotor's notches, or one letter before it
        k = LETTERS.index(rng.choice(NOTCHES[rotor])) - rng.randint(0, 1)
        return LETTERS[k % 26], "on" if LETTERS[k % 26] in NOTCHES[rotor] else "before"

    flag = "-"
    if notch:
        if rng.random() < 0.5:
            windows[3], where = near(rotors[2])
            flag = "right-" + where
        else:
            windows[2], where = near(rotors[1])
            flag = "middle-" + where
            if where == "before":  # the middle rotor reaches its notch at the right's turnover
                windows[3], _ = near(rotors[2])
    letters = rng.sample(LETTERS, 20)
    plugs = " ".join(letters[i] + letters[i + 1] for i in range(0, 20, 2))
    key = "%s %s %s %s %s %s" % (reflector, greek, " ".join(rotors),
                                 " ".join("%02d" % r for r in rings), "".join(windows), plugs)
    return key, flag


def encipher(build, key, text):
    r = subprocess.run([os.path.join(build, "zelvok"), "-f", "-k", key], input=text,
                       capture_output=True, text=True, check=True)
    return r.stdout.strip()


def garble(cipher, rng):
    # 1 to 3% of the letters, in whole letters: one in a message of 60.
    least, most = math.ceil(len(cipher) / 100), math.floor(len(cipher) * 3 / 100)
    count = min(most, max(least, round(len(cipher) * rng.uniform(0.01, 0.03))))
    positions = sorted(rng.sample(range(len(cipher)), count))
    received = list(cipher)
    for p in positions:
        received[p] = rng.choice([c for c in LETTERS if c != cipher[p]])
    return "".join(received), positions


def make_set(build, language, rng, out):
    pages = page_files(PACKAGES[language])
    rng.shuffle(pages)
    wanted = [n for n, count in COUNTS[language].items() for _ in range(count)]
    rng.shuffle(wanted)
    rows, notch_next = [], False
    for path in pages:
        if not wanted:
            break
        runs = prose_runs(render(path), language)
        if not runs:
            continue
        length = wanted[0]
        run = max(runs, key=lambda r: sum(len(s) for s in r))
        start = rng.randrange(len(run))
        plain = ""
        for s in range(start, -1, -1):  # from a random sentence, or earlier if it is too short
            plain = join(traffic_words(run[s:], language, rng), rng)
            if len(plain) >= length:
                break
        if len(plain) < length:
            continue
        wanted.pop(0)
        plain = plain[:length]
        key, flag = random_key(rng, notch_next)
        notch_next = not notch_next
        cipher = encipher(build, key, plain)
        received, positions = garble(cipher, rng)
        clean = [o for o in range(length - 13) if not any(o <= p < o + 14 for p in positions)]
        at = rng.choice(clean)
        page = os.path.basename(path)[:-len(".gz")]
        rows.append([length, key, flag, ",".join(map(str, positions)), received, plain, str(at),
                     plain[at:at + 14], page])
    if wanted:
        sys.exit("traffic.py: too few pages of prose for the %s set" % language)
    rows.sort(key=lambda r: r[0])
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", PACKAGES[language]],
                             capture_output=True, text=True, check=True).stdout
    path = os.path.join(out, language + ".tsv")
    with open(path, "w", encoding="ascii") as f:
        f.write("# Traffic-like %s messages made by bench/traffic.py from the manual pages of "
                "Debian's %s %s.\n" % ({"de": "German", "en": "English"}[language],
                                      PACKAGES[language], version))
        f.write("# name\tletters\tkey\tnotch\tgarbled\tciphertext\tplaintext\tcrib_at\tcrib\t"
                "page\n")
        count = {}
        for r in rows:
            count[r[0]] = count.get(r[0], 0) + 1
            name = "%s-%03d-%02d" % (language, r[0], count[r[0]])
            f.write("\t".join([name, str(r[0])] + r[1:]) + "\n")
    print("%s: %d messages" % (path, len(rows)))


def check_set(build, path):
    """Complaints about the messages of the set at path, one a line."""
    complaints = []
    with open(path, encoding="ascii") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
    for name, letters, key, _, garbled, received, plain, at, crib, _ in rows:
        positions = [int(p) for p in garbled.split(",")]
        cipher = encipher(build, key, plain)
        differ = [i for i, (a, b) in enumerate(zip(cipher, received)) if a != b]
        at = int(at)
        if not len(plain) == len(cipher) == len(received) == int(letters):
            complaints.append("%s: not %s letters" % (name, letters))
        elif differ != positions or not len(plain) <= 100 * len(positions) <= 3 * len(plain):
            complaints.append("%s: garbled at %s, not at %s" % (name, differ, garbled))
        if len(crib) != 14 or plain[at:at + 14] != crib or any(at <= p < at + 14 for p in positions):
            complaints.append("%s: the crib %s at %d" % (name, crib, at))
    return complaints, len(rows)


def main():
    parser = argparse.ArgumentParser(description="Makes the traffic-like message sets.")
    parser.add_argument("build", help="the build folder with zelvok")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "traffic"))
    parser.add_argument("--seed", type=int, default=1943)
    parser.add_argument("--languages", default="de,en")
    parser.add_argument("--check", action="store_true", help="check the sets, make nothing")
    args = parser.parse_args()
    if args.check:
        failed = False
        for language in args.languages.split(","):
            complaints, count = check_set(args.build, os.path.join(args.out, language + ".tsv"))
            print("%s: %d messages, %d wrong" % (language, count, len(complaints)))
            for c in complaints:
                print("  " + c)
            failed = failed or bool(complaints)
        sys.exit(1 if failed else 0)
    os.makedirs(args.out, exist_ok=True)
    for language in args.languages.split(","):
        make_set(args.build, language, random.Random("%d-%s" % (args.seed, language)), args.out)


if __name__ == "__main__":
    main()
