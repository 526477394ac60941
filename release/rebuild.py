# Stage 3, rebuild: the commit (WORK/commit.bundle, made by the driver from the
# caller's repository) built again as the check's identity, here with this
# machine's tools, or, only after SHA256SUMS's signature is checked against KEY,
# in a root of the recorded Debian release made by tools/debian-root (make, then
# run). rebuild() -> Rebuilt, or NotChecked saying why it was not rebuilt.
import collections
import os
import re
import shutil

import own_scripts
from buildinfo import debian_release, package_versions
from outcome import NOT_REBUILT, Failed, NotChecked, last_words, run, shown

BUILD_SECONDS, ROOT_SECONDS = 1800, 3600
PACKAGE = re.compile(r"^package ([a-z0-9][a-z0-9.+-]*): ([0-9A-Za-z.+~:-]+)$")
DEBIAN = re.compile(r"^debian: ([a-z0-9][a-z0-9.+-]*), archive dated "
                    r"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)$")


# The rebuild's exe and BUILDINFO, how it was made, and where (the root's
# suite and archive date, or None for this machine).
Rebuilt = collections.namedtuple("Rebuilt", "exe buildinfo how origin", defaults=(None,))


def recorded(buildinfo):
    """({package: version}, (suite, date) or None) of a BUILDINFO; Failed when
    its suite is not a release the project lists."""
    lines = buildinfo.decode("ascii", "replace").splitlines()
    debian = next((DEBIAN.match(line).groups() for line in lines if DEBIAN.match(line)), None)
    if debian and debian[0] not in listed_suites():
        raise Failed("BUILDINFO: Debian %s is not a release the project lists (%s)"
                     % (debian[0], " ".join(listed_suites())))
    return dict(PACKAGE.match(line).groups() for line in lines if PACKAGE.match(line)), debian


def outputs(work):
    with open(os.path.join(work, "out", "vornelle.exe"), "rb") as exe, \
            open(os.path.join(work, "out", "BUILDINFO"), "rb") as buildinfo:
        return exe.read(), buildinfo.read()


def root_cache():
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                         "vornelle", "roots")
    os.makedirs(cache, 0o700, exist_ok=True)
    return cache


def build_in_root(work, packages, suite, mirror):
    """The commit built in a root of suite with exactly the recorded versions."""
    def not_rebuilt(why):
        return NotChecked("vornelle.exe: not rebuilt in a Debian %s root because %s"
                          % (suite, why), NOT_REBUILT)
    if not mirror:
        code, out = run(["bash", own_scripts.path("tools/debian-mirror"), "--suite", suite],
                        merge=False)
        mirror = out.decode().strip() if code == 0 else ""
        if not mirror:
            raise not_rebuilt("no apt source of this machine names a Debian mirror "
                              "(REBUILD_MIRROR names one)")
    pinned = [word for pair in sorted(packages.items()) for word in ("--package", "%s=%s" % pair)]
    root_tool = own_scripts.path("tools/debian-root")
    code, out = run(["bash", root_tool, "make", "--suite", suite, "--mirror", mirror,
                     "--cache", root_cache()] + pinned, seconds=ROOT_SECONDS, cap=2 ** 26)
    if code != 0:
        raise not_rebuilt("tools/debian-root could not make it: %s" % last_words(out))
    tarball = out.decode("utf-8", "replace").splitlines()[-1]
    with open(os.path.splitext(tarball)[0] + ".origin", encoding="utf-8") as file:
        origin = dict(line.split(": ", 1) for line in file.read().splitlines() if ": " in line)
    shutil.copy(own_scripts.path("release/rebuild.sh"), os.path.join(work, "rebuild.sh"))
    code, out = run(["bash", root_tool, "run", "--root", tarball, "--work", work,
                     "--", "bash", "/work/rebuild.sh", "/work"], seconds=ROOT_SECONDS, cap=2 ** 26)
    contained = [line for line in out.decode("utf-8", "replace").splitlines()
                 if line.startswith("debian-root: contained")]
    if code != 0:
        raise not_rebuilt("the build in it failed: %s" % last_words(out))
    made = (origin.get("suite"), origin.get("archive date"))
    how = "in a root of Debian %s, archive dated %s, from %s (%s)" % (
        suite, made[1], shown(mirror),
        shown(contained[-1] if contained else "containment not reported"))
    return Rebuilt(*outputs(work), how, made)


def listed_suites():
    """The Debian releases the project lists (tools/lib/debian-releases.sh)."""
    code, out = run(["bash", "-c", own_scripts.text("tools/lib/debian-releases.sh")
                     + "\ndebian_suites"], merge=False)
    return out.decode().split() if code == 0 else []


def rebuild(work, choice, key_checked, buildinfo, mirror):
    """Where the build goes: REBUILD=no, nowhere; without KEY, here; with KEY,
    in a root of the recorded release when this machine's tools are not the
    recorded ones or REBUILD=root, else here."""
    if choice == "no":
        raise NotChecked("vornelle.exe: not rebuilt because REBUILD=no", NOT_REBUILT)
    if key_checked:
        packages, debian = recorded(buildinfo)
        here = "%s, archive dated %s" % debian if debian else None
        if choice == "root" or package_versions() != packages or debian_release() != here:
            if debian is None:
                raise Failed("BUILDINFO: Debian none is not a release the project lists (%s)"
                             % " ".join(listed_suites()))
            return build_in_root(work, packages, debian[0], mirror)
    code, output = run(["bash", own_scripts.path("release/rebuild.sh"), work],
                       seconds=BUILD_SECONDS)
    if code != 0:
        raise NotChecked("vornelle.exe: not rebuilt because the build failed here: %s"
                         % last_words(output), NOT_REBUILT)
    return Rebuilt(*outputs(work), "here, on this machine's tools" + (
        "" if key_checked else " (without KEY the download chooses no other)"))
