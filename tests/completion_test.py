"""Drives zelvok's bash completion in an interactive bash on a terminal, as a user would: each
case types a command line with TABs and runs it; `zelvok` there is a shell function that prints
the words it was given, so the test sees the line exactly as the completion left it, after bash
has read its quotes and escapes.

usage: completion_test.py COMPLETION_FILE
Exits 77 (skipped) where bash-completion is not installed."""
import os
import pty
import re
import select
import shlex
import signal
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# What is typed (\t is a TAB), and the words zelvok then receives; ~ stands for $HOME.
CASES = [
    ("zelvok my\t", ["my letter.txt"]),
    ("zelvok 'my\t", ["my letter.txt"]),
    ('zelvok "my\t', ["my letter.txt"]),
    ("zelvok my\\ l\t", ["my letter.txt"]),
    ("zelvok quo\t", ["quote's here.txt"]),
    ("zelvok say\t", ['say "hi".txt']),
    ("zelvok sub\tin\t", ["sub dir/inner file.txt"]),
    ("zelvok ~/ho\t", ["~/home note.txt"]),
    ("zelvok time:\t", ["time:12.txt"]),
    ("zelvok -f my\t", ["-f", "my letter.txt"]),
    ("zelvok -kb my\t", ["-kb", "my letter.txt"]),
    ("zelvok my\t my\t", ["my letter.txt", "my letter.txt"]),
    ("zelvok in out my\t", ["in", "out", "my"]),  # nothing after DEST
    ("zelvok -f in out my\t", ["-f", "in", "out", "my"]),
    ("zelvok -k my\t", ["-k", "my"]),  # a key is free text
    ("zelvok -fk my\t", ["-fk", "my"]),
    ("zelvok --key my\t", ["--key", "my"]),
    ("zelvok --key=my\t", ["--key=my"]),
    ("zelvok -k -f my\t", ["-k", "-f", "my letter.txt"]),  # -f is the key
    ("zelvok --fil\t", ["--filter"]),
    ("zelvok --lic\t", ["--license"]),
    ("zelvok -f --ver\t", ["-f", "--version"]),
    ("zelvok -da\t", ["-da"]),  # an option, and none begins so
    ("zelvok -- -da\t", ["--", "-dash file.txt"]),  # options end at --
    ("zelvok in -da\t", ["in", "-dash file.txt"]),  # and at the first operand
    ("zelvok in --fil\t", ["in", "--fil"]),
]

FILES = ["my letter.txt", "quote's here.txt", 'say "hi".txt', "sub dir/inner file.txt",
         "time:12.txt", "-dash file.txt", "home/home note.txt"]


class Terminal:
    """An interactive bash on a pseudo-terminal."""

    def __init__(self, rcfile, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve("/bin/bash", ["bash", "--noprofile", "--rcfile", rcfile, "-i"], env)
        self.output = b""

    def read_until(self, pattern, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            m = re.search(pattern, self.output, re.S)
            if m:
                self.output = self.output[m.end():]
                return m
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r in %r" % (pattern, self.output[-500:]))
            if select.select([self.fd], [], [], left)[0]:
                try:
                    self.output += os.read(self.fd, 4096)
                except OSError:
                    raise TimeoutError("bash ended: %r" % self.output[-500:])

    def type(self, text):
        os.write(self.fd, text.encode())

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


def main():
    completion = os.path.abspath(sys.argv[1])
    if not os.path.exists(BASH_COMPLETION):
        print("skipped: bash-completion is not installed")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.join(scratch, "work")
        home = os.path.join(work, "home")
        for name in FILES:
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").close()
        rcfile = os.path.join(scratch, "rc")
        with open(rcfile, "w") as f:
            f.write("source %s\nsource %s\n" % (shlex.quote(BASH_COMPLETION),
                                                shlex.quote(completion)))
            # Each word between @[ and ]@, the whole line between @@@ and @@@.
            f.write("zelvok() { printf '@@@'; printf '@[%s]@' \"$@\"; printf '@@@\\n'; }\n")
            f.write("PS1='ready> '\n")
        inputrc = os.path.join(scratch, "inputrc")
        open(inputrc, "w").close()
        env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb",
               "INPUTRC": inputrc, "LC_ALL": "C.UTF-8"}
        term = Terminal(rcfile, work, env)
        failures = 0
        try:
            term.read_until(rb"ready> ")
            for typed, want in CASES:
                want = [home + w[1:] if w.startswith("~/") else w for w in want]
                term.type(typed + "\n")
                try:
                    m = term.read_until(rb"@@@(.*?)@@@\r?\n", timeout=10)
                    got = [w.decode() for w in re.findall(rb"@\[(.*?)\]@", m.group(1), re.S)]
                except TimeoutError:  # the line never ran: a quote left open, say
                    got = "a line that did not run"
                    term.type("\x03")
                term.read_until(rb"ready> ")
                if got == want:
                    print("ok: %r" % typed)
                else:
                    failures += 1
                    print("FAILED: %r gave %r, want %r" % (typed, got, want))
        finally:
            term.close()
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
