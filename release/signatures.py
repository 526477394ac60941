# Stage 2, check the signatures, with Debian's tools only: sqv (gpgv where sqv
# is missing) checks SHA256SUMS.asc against the one key KEY names, exported from
# the caller's keyring; osslsigncode checks the exe's Authenticode signature
# against CA and gives the program without it. Each file is bounded before a
# tool reads it. Every function raises Failed (wrong) or returns what it found.
import os
import shutil
import stat

from outcome import CANNOT_RUN, Failed, last_words, new_file, run, shown

ASC_LIMIT = 8192  # a detached signature of one key is a few hundred bytes
KEYRING_LIMIT = 32 * 1024 * 1024
KEYRINGS = ("pubring.kbx", "pubring.gpg")


def export_key(key, home, work):
    """KEY's certificate alone (bytes), from copies of the caller's keyrings in
    work (home is read, never written): what sqv or gpgv is given."""
    copy = os.path.join(work, "gnupg")
    os.mkdir(copy, 0o700)
    for name in KEYRINGS:
        try:
            fd = os.open(os.path.join(home, name), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except FileNotFoundError:
            continue
        except OSError as error:
            raise Failed("GNUPGHOME: cannot read its %s: %s" % (name, error.strerror), CANNOT_RUN)
        with os.fdopen(fd, "rb") as file:
            data = file.read(KEYRING_LIMIT + 1)
            if not stat.S_ISREG(os.fstat(fd).st_mode) or len(data) > KEYRING_LIMIT:
                raise Failed("GNUPGHOME: its %s is not a file of at most %d bytes"
                             % (name, KEYRING_LIMIT), CANNOT_RUN)
        new_file(os.path.join(copy, name), data)
    gpg = ["gpg", "--batch", "--no-tty", "--no-autostart", "--homedir", copy]
    code, exported = run(gpg + ["--export", "--export-options", "export-minimal", "--", key],
                         merge=False)
    if code != 0 or not exported:
        raise Failed("KEY %s: not in your keyring (%s); import the release key first"
                     % (key, shown(home)), CANNOT_RUN)
    keyring = new_file(os.path.join(work, "release-key.gpg"), exported)
    code, listing = run(gpg + ["--with-colons", "--show-keys", "--", keyring], merge=False)
    records = [line.split(b":") for line in listing.splitlines()]
    if code != 0 or [r[0] for r in records].count(b"pub") != 1 or records[1][0] != b"fpr" \
            or records[1][9].decode() != key:
        raise Failed("KEY %s: your keyring gives more than that one key for it" % key, CANNOT_RUN)
    return exported


def check_sums_signature(files, keyring, work):
    """SHA256SUMS.asc is one good signature of SHA256SUMS by the key in keyring."""
    asc = files.get("SHA256SUMS.asc")
    if asc is None:
        raise Failed("SHA256SUMS.asc: missing, yet KEY names the key that signs releases")
    if len(asc) > ASC_LIMIT:
        raise Failed("SHA256SUMS.asc: %d bytes, more than a signature's %d" % (len(asc), ASC_LIMIT))
    sums = new_file(os.path.join(work, "SHA256SUMS"), files["SHA256SUMS"])
    signature = new_file(os.path.join(work, "SHA256SUMS.asc"), asc)
    tool = "sqv" if shutil.which("sqv") else "gpgv"
    if tool == "sqv":
        code, good = run(["sqv", "--keyring", keyring, "--", signature, sums], merge=False)
        good = good.splitlines()
    else:
        code, status = run(["gpgv", "--homedir", work, "--keyring", keyring, "--status-fd", "1",
                            "--", signature, sums], merge=False)
        good = [line for line in status.splitlines() if line.startswith(b"[GNUPG:] VALIDSIG ")]
    if code != 0 or len(good) != 1:
        raise Failed("SHA256SUMS.asc: not a good signature of SHA256SUMS by the key KEY names")
    # sqv takes a signature among other packets, or with text after its armor;
    # the packing's gpg writes the armor of one signature packet and nothing more.
    empty = os.path.join(work, "gnupg-empty")
    os.mkdir(empty, 0o700)
    _code, listing = run(["gpg", "--batch", "--no-tty", "--homedir", empty, "--list-packets",
                          "--", signature], merge=False)
    packets = [line for line in listing.splitlines() if line.startswith(b":")]
    if len(packets) != 1 or not packets[0].startswith(b":signature packet:") \
            or not asc.endswith(b"\n-----END PGP SIGNATURE-----\n"):
        raise Failed("SHA256SUMS.asc: not the armor of one signature packet alone, as the "
                     "packing writes it (%s)" % shown(b", ".join(p.split(b":")[1] for p in packets)))
    return tool


def check_exe_signature(exe, ca):
    """The exe's Authenticode signature holds and chains to CA (a file)."""
    code, output = run(["osslsigncode", "verify", "-CAfile", ca, "-in", exe])
    if code != 0:
        # Its first reason: OpenSSL's verify error, else its failing line.
        lines = [line.split(b"Verify error:")[-1].strip() for line in output.splitlines()
                 if b"Verify error:" in line or b"failed" in line or b"MISMATCH" in line]
        raise Failed("vornelle.exe: osslsigncode verify refuses its signature: %s"
                     % shown(lines[0] if lines else last_words(output)))


def check_signature_shape(signature):
    """The signature holds no unsigned attribute (no time stamp, nothing that
    its signer did not sign), as openssl's reading of it shows; osslsigncode
    verify accepts them, and the packing adds none."""
    code, printed = run(["openssl", "pkcs7", "-inform", "PEM", "-in", signature, "-print",
                         "-noout"], merge=False, cap=16 * 1024 * 1024)
    lines = [line.strip() for line in printed.splitlines()]
    marks = [i for i, line in enumerate(lines) if line == b"unauth_attr:"]
    if code != 0 or len(marks) != 1 or lines[marks[0] + 1:marks[0] + 2] != [b"<ABSENT>"]:
        raise Failed("vornelle.exe: its signature carries unsigned attributes (or more than one "
                     "signer), which the packing never adds")


def without_signature(path, exe, work):
    """(the program without its signature, the signature as a PEM file), from
    osslsigncode; (exe, None) when the exe at path carries no signature. PEM,
    because osslsigncode 2.5 (Debian 12's) extracts the whole certificate-table
    entry, header and padding, where later ones extract the signature alone;
    as PEM both give the signature alone."""
    signature, out = os.path.join(work, "signature.pem"), os.path.join(work, "unsigned.exe")
    code, output = run(["osslsigncode", "extract-signature", "-pem", "-in", path, "-out",
                        signature])
    if code != 0:
        return exe, None
    code, output = run(["osslsigncode", "remove-signature", "-in", path, "-out", out])
    if code != 0:
        raise Failed("vornelle.exe: osslsigncode cannot remove its signature: %s"
                     % last_words(output))
    with open(out, "rb") as file:
        return file.read(), signature
