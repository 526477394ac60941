# BUILDINFO, the release's record of how its vornelle.exe was built: the
# commit and its time (SOURCE_DATE_EPOCH), the preset, the compile and link
# flags of the program's own targets (folders written as <source> and
# <build>, so that any two folders give the same text), and the Debian
# package versions of the tools, and the Debian release they came from (its
# suite and the date of its archive as this machine's apt lists hold it).
# Equal text from two builds means they were made alike; the package lines
# say what to install to reproduce one, the debian line where from.
# The source folder is the one the build folder was configured from. The
# release check compares it line by line with its own rebuild's.
#   buildinfo.py BUILD_DIR     prints BUILDINFO for that build
import email.utils
import glob
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from outcome import Failed, run  # noqa: E402

DEBIAN_RELEASE = re.compile("[a-z0-9][a-z0-9.+-]{0,40}, archive dated "
                            "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")
HEADER = ("# How this release's vornelle.exe was built. The same commit built with\n"
          "# these package versions gives the same file byte for byte.\n")

# The cross compiler and its runtime, binutils, MinGW-w64's headers and
# runtime libraries, and CMake, as Debian packages them.
PACKAGES = ("g++-mingw-w64-i686-posix", "gcc-mingw-w64-i686-posix-runtime",
            "gcc-mingw-w64-base", "binutils-mingw-w64-i686", "mingw-w64-i686-dev",
            "mingw-w64-common", "cmake")
# The folders whose targets make up the program.
PROGRAM_FOLDERS = ("runtime", "passphrase", "toolkit", "process", "app")
FLAG_LINE = re.compile(r"^(# compile \w+ with .*|(?:CXX|C|RC)_(?:FLAGS|DEFINES) = .*)$")
HEX_COMMIT = re.compile(r"^[0-9a-f]{40}$")


def git(source, *args):
    code, output = run(["git", "--no-optional-locks", "-C", source] + list(args))
    return code, output.decode("utf-8", "replace").strip()


def commit_lines(source):
    code, commit = git(source, "rev-parse", "--verify", "-q", "HEAD^{commit}")
    if code != 0 or not HEX_COMMIT.match(commit):
        return ["commit: none (not built from a git checkout)"]
    changed = git(source, "diff", "--quiet", "HEAD", "--")[0] != 0
    state = " (with changes not committed)" if changed else ""
    epoch = git(source, "log", "-1", "--format=%ct", commit)[1]
    # Nothing in the build reads the clock: the commit's time stands for it.
    return ["commit: %s%s" % (commit, state), "SOURCE_DATE_EPOCH: %s (the commit's time)" % epoch]


def normalised(line, source, build):
    """The line with the folders named and CMake's quoting (which a folder
    with a space in its name brings) taken off the arguments."""
    name, equals, value = line.rstrip("\n").partition(" = ")
    if not equals:
        name, value = "", name
    words = [w.replace(build, "<build>").replace(source, "<source>") for w in shlex.split(value)]
    return name + equals + " ".join(words)


def flag_lines(source, build):
    lines = []
    for folder in PROGRAM_FOLDERS:
        targets = os.path.join(glob.escape(build), folder, "CMakeFiles", "*.dir")
        for target in sorted(glob.glob(targets)):
            name = os.path.basename(target)[:-len(".dir")]
            if os.path.exists(os.path.join(target, "flags.make")):
                with open(os.path.join(target, "flags.make"), encoding="utf-8") as file:
                    lines += ["flags %s: %s" % (name, line.rstrip("\n") if line.startswith("#")
                                                else normalised(line, source, build))
                              for line in file if FLAG_LINE.match(line)]
            if name == "vornelle" and os.path.exists(os.path.join(target, "link.txt")):
                with open(os.path.join(target, "link.txt"), encoding="utf-8") as file:
                    lines += ["flags %s: link: %s" % (name, normalised(line, source, build))
                              for line in file if "-o vornelle.exe" in line]
    return lines


def package_versions():
    """{package: version} of the tools on this machine ("not installed")."""
    versions = {}
    for package in PACKAGES:
        try:
            code, output = run(["dpkg-query", "-W", "-f=${Version}", "--", package])
        except Failed:  # no dpkg here: not a Debian machine
            code, output = 1, b""
        versions[package] = output.decode().strip() if code == 0 and output else "not installed"
    return versions


def apt_origin(package):
    """(URI, suite) of the apt source that the installed version of package
    came from, from `apt-cache policy`; None when none of this machine's
    sources holds it."""
    code, output = run(["apt-cache", "policy", "--", package], merge=False)
    installed = False
    for line in output.decode("utf-8", "replace").splitlines() if code == 0 else []:
        words = line.split()
        if line.startswith(" *** ") or (len(line) > 5 and line[5] != " " and len(words) == 2):
            installed = line.startswith(" *** ")
        elif installed and len(words) >= 3 and re.match(r"^[a-z]+://", words[1]):
            return words[1], words[2].rsplit("/", 1)[0]
    return None


def release_fields(uri, suite):
    """{field: value} of the suite's Release (or InRelease) file in apt's lists."""
    code, output = run(["apt-config", "shell", "LISTS", "Dir::State::lists/d"], merge=False)
    match = re.match(r"^LISTS='([^']*)'$", output.decode("utf-8", "replace").strip())
    lists = match.group(1) if code == 0 and match else "/var/lib/apt/lists/"
    # apt names each list file after its URI, without the scheme, "/" as "_".
    stem = re.sub(r"^[a-z]+://", "", uri.rstrip("/") + "/dists/" + suite + "/").replace("/", "_")
    for name in ("InRelease", "Release"):
        try:
            with open(os.path.join(lists, stem + name), encoding="utf-8", errors="replace") as file:
                text = file.read()
        except OSError:
            continue
        return dict(re.findall(r"^([A-Za-z-]+): *(.*)$", text, re.MULTILINE))
    return {}


def debian_release():
    """The debian line: the suite the cross compiler came from and the date of
    that suite's archive, enough to make the same root again later (the
    snapshot archive holds every date)."""
    try:
        origin = apt_origin(PACKAGES[0])
        fields = release_fields(*origin) if origin else {}
    except Failed:  # no apt here: not a Debian machine
        origin, fields = None, {}
    try:
        date = email.utils.parsedate_to_datetime(fields.get("Date", ""))
        text = "%s, archive dated %s" % (fields.get("Codename") or origin[1],
                                         date.strftime("%Y-%m-%dT%H:%M:%SZ"))
    except (TypeError, ValueError, IndexError):
        text = ""
    if not DEBIAN_RELEASE.fullmatch(text):
        return "unknown (%s came from no Debian archive this machine's apt lists hold)" \
            % PACKAGES[0]
    return text


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as file:
        for line in file:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].rstrip("\n")
    return "unknown"


def buildinfo(build):
    build = os.path.realpath(build)
    source = os.path.realpath(cache_value(build, "CMAKE_HOME_DIRECTORY"))
    lines = commit_lines(source)
    lines.append("build: cmake --preset i686, CMAKE_BUILD_TYPE=%s, target vornelle"
                 % cache_value(build, "CMAKE_BUILD_TYPE"))
    lines += flag_lines(source, build)
    lines += ["package %s: %s" % pair for pair in sorted(package_versions().items())]
    lines.append("debian: %s" % debian_release())
    return HEADER + "".join(line + "\n" for line in lines)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: buildinfo.py BUILD_DIR", file=sys.stderr)
        sys.exit(2)
    sys.stdout.write(buildinfo(sys.argv[1]))
