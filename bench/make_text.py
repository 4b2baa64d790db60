"""Writes a deterministic mixed text of the given size: words in both cases, punctuation,
digits and newlines, about 80% letters.  usage: make_text.py SIZE_IN_BYTES PATH"""
import random
import sys


def main():
    size, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(1942)
    words = ["".join(rng.choice("ETAOINSHRDLUCMFWYPVBGKJQXZ") for _ in range(rng.randint(2, 9)))
             for _ in range(4000)]
    chunks, total = [], 0
    while total < size:
        line = []
        for _ in range(rng.randint(6, 14)):
            w = rng.choice(words)
            r = rng.random()
            w = w.lower() if r < 0.6 else w.capitalize() if r < 0.85 else w
            if rng.random() < 0.08:
                w += rng.choice(",.;:!?")
            if rng.random() < 0.03:
                w = str(rng.randint(0, 9999))
            line.append(w)
        text = " ".join(line) + "\n"
        chunks.append(text)
        total += len(text)
    data = "".join(chunks).encode()[:size]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
