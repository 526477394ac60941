# The release check's outcomes and its one way to run an outside program.
# STATUSES is the table of exit codes (README lists it); Failed (something is
# wrong) and NotChecked (something could not be checked) each carry one line.
# run() starts a program in a process group of its own, within a time limit and
# a cap on its output; end_all() ends every group still alive, as the check
# ends (also on INT, TERM and HUP, which raise Stopped).
#   outcome.py SECONDS [--stdout FILE] COMMAND [ARGS...]   (for scripts: COMMAND's
#   output, or its standard output alone in the new FILE; its exit code; 125
#   with one line when it is missing or past its bounds)
#   outcome.py statuses    prints the table of statuses as README.md shows it
import os
import selectors
import signal
import subprocess
import sys
import time

# Exit code: (the last line's start, what it means). Where several things were
# not checked, the lowest code of them is the exit code.
STATUSES = {
    0: ("verified", "the zip is the project's packing, every byte is tied to the commit "
        "by an equal rebuild, the checksums to KEY and the exe's signature to CA"),
    1: ("FAILED", "the download is not what the project makes of the commit"),
    2: ("FAILED", "the check could not run: a setting, a folder or a tool is wrong"),
    3: ("NOT verified", "the exe is not tied to the commit: not rebuilt (REBUILD=no, or "
        "the rebuild could not be made) or rebuilt on other tools than the recorded ones"),
    4: ("NOT verified", "the checksums' signer is not checked: no KEY"),
    5: ("NOT verified", "the exe's signer is not checked: no CA, or the exe is not signed"),
    129: ("NOT verified", "stopped by HUP"), 130: ("NOT verified", "stopped by INT"),
    143: ("NOT verified", "stopped by TERM"),
}
WRONG, CANNOT_RUN, NOT_REBUILT, NO_KEY, NO_CA = 1, 2, 3, 4, 5
SECONDS, CAP, GRACE = 60, 4 * 1024 * 1024, 30
# make hands its command-line variables to every make below it in these.
MAKE_CARRIERS = ("MAKEFLAGS", "MFLAGS", "MAKEOVERRIDES", "GNUMAKEFLAGS", "MAKELEVEL")
GROUPS = set()
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# The programs the check runs whose Debian package has another name.
PACKAGES = {"diffoscope": "diffoscope-minimal", "dpkg-query": "dpkg"}


class Failed(Exception):
    """One line naming what is wrong; status says which kind."""

    def __init__(self, line, status=WRONG):
        super().__init__(line)
        self.status = status


class NotChecked(Failed):
    pass


class Stopped(Exception):
    pass


def shown(text, limit=200):
    """text (str or bytes) from outside as one printable line."""
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    out = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in text[:limit])
    return out + ("..." if len(text) > limit else "")


def last_words(output):
    lines = [line for line in output.splitlines() if line.strip()]
    return shown(lines[-1] if lines else b"it gave no reason")


def on_signals():
    def stop(number, _frame):
        raise Stopped(number)
    for number in SIGNALS:
        signal.signal(number, stop)


def end_group(pid, grace=GRACE):
    """TERM to the group, then KILL after grace seconds (tools/debian-root
    removes its copy of a root on TERM: that takes seconds)."""
    for kill in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(pid, kill)
        except (ProcessLookupError, PermissionError):
            break
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            try:
                os.killpg(pid, 0)
            except (ProcessLookupError, PermissionError):
                break
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
            time.sleep(0.05)
    GROUPS.discard(pid)


def end_all():
    signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
    for pid in list(GROUPS):
        end_group(pid)


def new_file(path, data):
    """path, a new file (not through a link) holding data."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
    with os.fdopen(fd, "wb") as file:
        file.write(data)
    return path


def run(args, seconds=SECONDS, cap=CAP, merge=True, env=None, keep_fds=False):
    """(exit code, output): standard output, with standard error unless merge
    is False. A program missing, past its limit or cap is a Failed line.
    VORNELLE_TOOL_SECONDS (a test's) may only lower the limit."""
    name = os.path.basename(args[0])
    lower = os.environ.get("VORNELLE_TOOL_SECONDS", "")
    seconds = min(seconds, int(lower)) if lower.isdigit() and int(lower) > 0 else seconds
    # No signal between the start and the group's entry in GROUPS.
    signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
    try:
        process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, start_new_session=True,
            stderr=subprocess.STDOUT if merge else subprocess.DEVNULL, close_fds=not keep_fds,
            env=env or dict({k: v for k, v in os.environ.items() if k not in MAKE_CARRIERS},
                            LC_ALL="C"),
            preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_UNBLOCK, SIGNALS))
        GROUPS.add(process.pid)
    except FileNotFoundError:
        raise Failed("%s is not installed (Debian package %s)"
                     % (name, PACKAGES.get(name, name)), CANNOT_RUN)
    except OSError as error:
        raise Failed("%s: cannot run it: %s" % (name, error.strerror), CANNOT_RUN)
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, SIGNALS)
    output, deadline, ended = bytearray(), time.monotonic() + seconds, False
    past = Failed("%s ran past its limit of %d s and was ended" % (name, seconds), CANNOT_RUN)
    try:
        with selectors.DefaultSelector() as chosen, process.stdout:
            chosen.register(process.stdout, selectors.EVENT_READ)
            while chosen.select(max(deadline - time.monotonic(), 0)):
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                output += chunk
                if len(output) > cap:
                    raise Failed("%s printed more than its cap of %d bytes and was ended"
                                 % (name, cap), CANNOT_RUN)
            else:
                raise past
        code, ended = process.wait(max(deadline - time.monotonic(), 0.01)), True
    except subprocess.TimeoutExpired:
        raise past
    finally:
        # What it left behind ends with it; stopped, it has its grace to undo.
        end_group(process.pid, grace=1 if ended else GRACE)
    return code, bytes(output)


def main(args):
    if args == ["statuses"]:
        print("| Status | Last line | Meaning |\n|---|---|---|")
        for status, (start, meaning) in STATUSES.items():
            print("| %d | %s | %s |" % (status, start, meaning))
        return 0
    into = args[2] if len(args) > 3 and args[1] == "--stdout" else None
    command = args[3:] if into else args[1:]
    if not command or not args[0].isdigit():
        print("usage: outcome.py SECONDS [--stdout FILE] COMMAND [ARGS...]", file=sys.stderr)
        return 2
    try:
        code, output = run(command, seconds=int(args[0]), merge=not into, env=dict(os.environ),
                           keep_fds=True)
    except Failed as error:
        print(error, flush=True)
        return 125
    if into:
        new_file(into, output)
    else:
        sys.stdout.buffer.write(output)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
