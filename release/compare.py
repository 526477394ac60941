# Stage 4, compare: the exe without its signature equals the rebuilt one byte
# for byte, and osslsigncode attaching the download's signature to the rebuilt
# exe gives the download's exe; every line of BUILDINFO is the rebuild's own.
# A difference is explained by diffoscope (bounded in time and output).
#   compare(...) -> None when all is equal; Failed (wrong) or NotChecked (the
#   rebuild was on other tools than the recorded ones, without KEY)
import datetime
import os

from outcome import NOT_REBUILT, Failed, NotChecked, new_file, run, shown
from rebuild import DEBIAN, PACKAGE, recorded

EXPLAIN_LINES = 20


def explain(work, name, ours, theirs):
    """diffoscope's first lines on what differs, printed for the user."""
    a = new_file(os.path.join(work, "rebuilt-" + name), ours)
    b = new_file(os.path.join(work, "download-" + name), theirs)
    try:
        _code, out = run(["diffoscope", "--no-progress", "--text", "-", a, b], seconds=120,
                         cap=1024 * 1024)
    except Failed as error:
        out = str(error).encode()
    for line in out.decode("utf-8", "replace").splitlines()[:EXPLAIN_LINES]:
        print("verify-release:   %s" % shown(line, 160), flush=True)


def key_of(line):
    """The line's identity: its package's name, "debian", or the line itself."""
    package = PACKAGE.match(line)
    return "package " + package.group(1) if package else "debian" if DEBIAN.match(line) else line


def flags_apart(text):
    """(the lines other than the build flags, the flags lines): CMake writes
    the flags, and another CMake may write them in other lines."""
    lines = text.decode("ascii", "replace").split("\n")
    return ([line for line in lines if not line.startswith("flags ")],
            [line for line in lines if line.startswith("flags ")])


def buildinfo_differences(packed, rebuilt, origin):
    """The tool lines that differ (the flags as one); Failed for any other
    difference, an unknown or extra line, an unlisted suite or an archive
    dated after today."""
    ours, our_flags = flags_apart(rebuilt)
    theirs, their_flags = flags_apart(packed)
    for number, (line, own) in enumerate(zip(theirs + [""] * len(ours), ours + [""] * len(theirs)), 1):
        if key_of(line) != key_of(own):
            raise Failed("BUILDINFO: line %d (%s) is not the line the rebuild records there (%s)"
                         % (number, shown(line, 60), shown(own, 60)))
    _packages, debian = recorded(packed)
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    if debian and debian[1] > now:
        raise Failed("BUILDINFO: its Debian archive is dated %s, after today" % debian[1])
    if origin and debian and debian != tuple(origin):
        # The mirror gave today's archive: not wrong, but not the recorded one.
        raise NotChecked("BUILDINFO: Debian %s, archive dated %s, is not the root's (%s, %s); "
                         "REBUILD_MIRROR set to a snapshot mirror of that date rebuilds on it"
                         % (debian + tuple(origin)), NOT_REBUILT)
    tools = [line for line, own in zip(theirs, ours) if line != own]
    if not tools and packed != rebuilt:
        raise Failed("BUILDINFO: not, byte for byte, what the rebuild on the same tools writes")
    if their_flags != our_flags:
        tools.append("the build flags its CMake writes")
    return tools


def compare(work, files, unsigned, signature, rebuilt, key_checked):
    differences = buildinfo_differences(files["BUILDINFO"], rebuilt.buildinfo, rebuilt.origin)
    if differences and (key_checked or rebuilt.origin):
        raise Failed("BUILDINFO: %s, yet the rebuild on the recorded tools records otherwise"
                     % shown(differences[0]))
    built = new_file(os.path.join(work, "rebuilt.exe"), rebuilt.exe)
    if unsigned != rebuilt.exe:
        explain(work, "vornelle.exe", rebuilt.exe, unsigned)
        if differences:
            raise NotChecked("vornelle.exe: differs from the rebuild %s, whose tools are not "
                             "the recorded ones (%s)" % (rebuilt.how, shown("; ".join(differences))),
                             NOT_REBUILT)
        raise Failed("vornelle.exe without its signature differs from the rebuild %s on the "
                     "recorded tools" % rebuilt.how)
    if signature:
        # attach-signature's exit code says whether the chain verified (CA is
        # the signature stage's); its output file alone is compared.
        again = os.path.join(work, "attached.exe")
        run(["osslsigncode", "attach-signature", "-sigin", signature, "-in", built, "-out", again])
        with open(again if os.path.exists(again) else os.devnull, "rb") as file:
            if file.read() != files["vornelle.exe"]:
                raise Failed("vornelle.exe: not the rebuilt exe with its signature as osslsigncode "
                             "attaches it (its certificate table holds more)")
    if differences:
        raise NotChecked("BUILDINFO: records other tools than this machine's (%s), so the "
                         "exe's equal rebuild is not on the recorded tools"
                         % shown("; ".join(differences)), NOT_REBUILT)
