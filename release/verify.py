#!/usr/bin/python3 -IB
# Checks a release zip that anyone may have handed over (`make verify-release`)
# as one pipeline, each stage a file: read the download, check the signatures,
# rebuild, compare, report. Run as root, it first takes only what needs the
# caller, in memory (the zip opened, the CA, KEY exported from the caller's
# keyring, the commit packed from the caller's repository), then gives up root
# for good for the vornelle-verify identity before it reads the download; run by
# another user, it stays that user. It then works in a folder of its own in
# TMPDIR, and every process it starts ends with it. Exit codes: outcome.STATUSES.
#   verify.py --zip ZIP [--ca CA_FILE] [--commit COMMIT] [--key FINGERPRINT]
#             [--repo REPO] [--rebuild auto|root|no] [--mirror URL]
import os
import pwd
import re
import shutil
import stat
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
import own_scripts  # noqa: E402
from compare import compare  # noqa: E402
from outcome import (CANNOT_RUN, NO_CA, NO_KEY, Failed, NotChecked, Stopped, end_all,  # noqa: E402
                     last_words, new_file, on_signals, run, shown)
from read_download import read_download  # noqa: E402
from rebuild import rebuild  # noqa: E402
from report import failed, report, stopped  # noqa: E402
from signatures import (check_exe_signature, check_signature_shape, check_sums_signature,  # noqa: E402
                        export_key, without_signature)

USAGE = ("usage: verify.py --zip ZIP [--ca CA_FILE] [--commit COMMIT] [--key FINGERPRINT] "
         "[--repo REPO] [--rebuild auto|root|no] [--mirror URL]")
FINGERPRINT = re.compile(r"^(?:[0-9A-F]{40}|[0-9A-F]{64})$")
COMMIT_NAME = re.compile(r"^[0-9A-Za-z][0-9A-Za-z._/@{}^~+-]*$")
HEX_COMMIT = re.compile(r"^[0-9a-f]{40}$")
MIRROR = re.compile(r"^(?:https?|file)://\S+$")
IDENTITY = "vornelle-verify"
CA_LIMIT = 1024 * 1024
PACK_LIMIT = 256 * 1024 * 1024  # the commit with its history; the project's is a few MB


def say(text):
    print("verify-release: %s" % text, flush=True)


def options(args):
    """{zip, ca, commit, key, repo, rebuild, mirror}, each checked as it stands."""
    chosen = dict.fromkeys(("zip", "ca", "commit", "key", "repo", "rebuild", "mirror"), "")
    while args:
        name = args[0][2:] if args[0].startswith("--") else None
        if name not in chosen or len(args) < 2:
            raise Failed(USAGE, CANNOT_RUN)
        chosen[name], args = args[1], args[2:]
    key = re.sub(r"\s", "", chosen["key"]).upper()
    chosen["key"] = key[2:] if key.startswith("0X") else key
    chosen["commit"] = chosen["commit"] or "HEAD"
    chosen["rebuild"] = chosen["rebuild"] or "auto"
    chosen["repo"] = os.path.abspath(chosen["repo"] or os.path.join(HERE, ".."))
    for wrong, line in ((not chosen["zip"], "no zip named (make verify-release ZIP=path/to/zip)"),
                        (chosen["key"] and not FINGERPRINT.match(chosen["key"]),
                         "KEY %s is not a key's whole fingerprint (40 or 64 hex digits; gpg "
                         "--fingerprint shows it)" % shown(chosen["key"])),
                        (not COMMIT_NAME.match(chosen["commit"]),
                         "COMMIT %s is not a commit's name" % shown(chosen["commit"])),
                        (chosen["rebuild"] not in ("auto", "root", "no"),
                         "REBUILD %s is not auto, root or no" % shown(chosen["rebuild"])),
                        (chosen["mirror"] and not MIRROR.match(chosen["mirror"]),
                         "REBUILD_MIRROR %s is not a mirror's http, https or file URL"
                         % shown(chosen["mirror"]))):
        if wrong:
            raise Failed(line, CANNOT_RUN)
    return chosen


def owned(folder, what):
    """Nothing, when folder is the caller's by tools/lib/owned.sh's rule."""
    code, why = run(["bash", "-c", own_scripts.text("tools/lib/owned.sh")
                     + '\nowned_refusal "$1"', "owned.sh", folder])
    if code != 0:
        raise Failed("%s: %s; nothing was checked" % (what, last_words(why)), CANNOT_RUN)


def work_folder():
    """A new folder of the check's own in TMPDIR, when TMPDIR is one that no
    other user can write to (nor a folder above it)."""
    tmp = os.path.abspath(os.environ.get("TMPDIR") or "/tmp")
    owned(os.path.join(tmp, "vornelle-verify.new"), "TMPDIR")
    try:
        return tempfile.mkdtemp(prefix="vornelle-verify.", dir=tmp)
    except OSError as error:
        raise Failed("TMPDIR: cannot make a folder in %s: %s; nothing was checked"
                     % (shown(tmp), error.strerror), CANNOT_RUN)


def open_file(path, what):
    """An open descriptor of a regular file, not through a link."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY)
    except OSError as error:
        raise Failed("cannot read the %s %s: %s" % (what, shown(path), error.strerror), CANNOT_RUN)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        raise Failed("the %s %s is not a regular file" % (what, shown(path)), CANNOT_RUN)
    return fd


def git(repo, *args):
    return run(["git", "-c", "safe.directory=" + repo, "-C", repo] + list(args), merge=False)


def take_as_caller(chosen):
    """What only the caller may read, held in memory: the zip (open), the CA,
    KEY's certificate (exported in a folder of its own, removed at once), the
    commit (a pack of it and its history) with its README.md and LICENSE."""
    zip_fd = open_file(chosen["zip"], "zip")
    ca = keyring = None
    if chosen["ca"]:
        with os.fdopen(open_file(chosen["ca"], "CA file"), "rb") as file:
            ca = file.read(CA_LIMIT + 1)
        if len(ca) > CA_LIMIT:
            raise Failed("the CA file %s is larger than %d bytes" % (shown(chosen["ca"]), CA_LIMIT),
                         CANNOT_RUN)
    if chosen["key"]:
        home = os.path.abspath(os.environ.get("GNUPGHOME") or os.path.expanduser("~/.gnupg"))
        owned(home, "GNUPGHOME")
        scratch = work_folder()
        try:
            keyring = export_key(chosen["key"], home, scratch)
        finally:
            shutil.rmtree(scratch)
    code, out = git(chosen["repo"], "rev-parse", "--verify", "-q", "--end-of-options",
                    chosen["commit"] + "^{commit}")
    sha = out.decode(errors="replace").strip()
    if code != 0 or not HEX_COMMIT.match(sha):
        raise Failed("COMMIT %s is not a commit of %s" % (shown(chosen["commit"]),
                                                          shown(chosen["repo"])), CANNOT_RUN)
    own = {}
    for name, path in (("README.md", "release/README.md"), ("LICENSE", "LICENSE")):
        _code, own[name] = git(chosen["repo"], "cat-file", "blob", "%s:%s" % (sha, path))
    code, pack = run(["bash", "-c", 'echo "$1" | git -c safe.directory="$2" -C "$2" '
                      'pack-objects --revs --stdout -q', "-", sha, chosen["repo"]],
                     merge=False, seconds=300, cap=PACK_LIMIT)
    if code != 0 or not pack:
        raise Failed("cannot pack commit %s of %s" % (sha, shown(chosen["repo"])), CANNOT_RUN)
    return zip_fd, ca, keyring, sha, own, pack


def with_files(work, ca, keyring, sha, pack):
    """The caller's data written in the check's folder: (CA file, keyring)."""
    rebuilding = os.path.join(work, "rebuild")
    os.mkdir(rebuilding, 0o700)
    new_file(os.path.join(rebuilding, "commit.pack"), pack)
    new_file(os.path.join(rebuilding, "commit"), sha.encode() + b"\n")
    return (ca and new_file(os.path.join(work, "ca.pem"), ca),
            keyring and new_file(os.path.join(work, "release-key.gpg"), keyring))


def give_up_root():
    """As root: this process becomes vornelle-verify, for good (groups, group,
    user). Otherwise: nothing."""
    if os.geteuid() != 0:
        return
    try:
        user = pwd.getpwnam(IDENTITY)
    except KeyError:
        raise Failed("run as root, the check gives up root for the user %s, which set-up "
                     "makes (make setup); nothing was checked" % IDENTITY, CANNOT_RUN)
    os.setgroups([])
    os.setresgid(user.pw_gid, user.pw_gid, user.pw_gid)
    os.setresuid(user.pw_uid, user.pw_uid, user.pw_uid)
    try:
        os.setuid(0)
    except PermissionError:
        pass
    else:
        raise Failed("could not give up root", CANNOT_RUN)
    for name in ("GNUPGHOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"):
        os.environ.pop(name, None)
    os.environ.update(HOME=user.pw_dir, USER=IDENTITY, LOGNAME=IDENTITY)


def pipeline(chosen, name, work, zip_fd, ca, keyring, sha, own, pack):
    covered, unchecked = [], []
    ca, keyring = with_files(work, ca, keyring, sha, pack)
    files = read_download(zip_fd, name)
    say("%s: is, byte for byte, the project's packing of its entries; SHA256SUMS is "
        "sha256sum's text of them" % name)
    if keyring:
        tool = check_sums_signature(files, keyring, work)
        say("SHA256SUMS.asc: %s: one good signature by key %s (the KEY you named)"
            % (tool, chosen["key"]))
        covered.append("checksums signed by key %s" % chosen["key"])
    else:
        unchecked.append((NO_KEY, "checksums' signer not checked (no KEY)"))
    exe = new_file(os.path.join(work, "download.exe"), files["vornelle.exe"])
    unsigned, signature = without_signature(exe, files["vornelle.exe"], work)
    if signature:
        check_signature_shape(signature)
    if ca and not signature:
        raise Failed("vornelle.exe: not signed, yet a CA was named")
    if ca:
        check_exe_signature(exe, ca)
        say("vornelle.exe: osslsigncode verify: its signature chains to the CA")
        covered.append("exe signature chains to %s" % shown(os.path.basename(chosen["ca"])))
    else:
        unchecked.append((NO_CA, "exe's signer not checked (no CA)" if signature
                          else "exe not signed"))
    # What the commit itself gives, compared before anything is built.
    if not files["BUILDINFO"].startswith(b"# ") or b"\ncommit: %s\n" % sha.encode() \
            not in files["BUILDINFO"]:
        raise Failed("BUILDINFO: does not record commit %s, the commit checked "
                     "(COMMIT= names the one to check)" % sha)
    for entry in own:
        if files[entry] != own[entry]:
            raise Failed("%s: differs from commit %s's own" % (entry, sha))
    try:
        rebuilt = rebuild(os.path.join(work, "rebuild"), chosen["rebuild"], bool(keyring),
                          files["BUILDINFO"], chosen["mirror"])
        say("vornelle.exe: commit %s rebuilt %s" % (sha[:12], rebuilt.how))
        compare(work, files, unsigned, signature, rebuilt, bool(keyring))
        say("vornelle.exe without its signature and BUILDINFO equal the rebuild's")
        covered.insert(0, "built from commit %s" % sha[:12])
    except NotChecked as why:
        say(str(why))
        unchecked.insert(0, (why.status, str(why)))
    return report(name, covered, unchecked)


def main(args):
    on_signals()
    work = None
    try:
        chosen = options(args)
        taken = take_as_caller(chosen)
        give_up_root()
        work = work_folder()
        own_scripts.lay(work)
        held = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
        os.fchdir(held)  # the folder it made, held open, is where it works
        return pipeline(chosen, shown(os.path.basename(chosen["zip"])), work, *taken)
    except Exception as error:
        end_all()  # first: it blocks the signals, so that one line is the last
        if isinstance(error, Stopped):
            return stopped(error.args[0])
        if not isinstance(error, Failed):  # a fault of this script, still one line
            error = Failed("unexpected %s: %s" % (type(error).__name__, shown(str(error))),
                           CANNOT_RUN)
        return failed(error)
    finally:
        end_all()
        if work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
