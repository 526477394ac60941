# Stage 1, read the download: Python's zipfile takes the entries of the zip
# (an open file, read within ZIP_LIMIT, each entry within ENTRY_LIMIT before it
# is read); the project's one writer makes the zip again from them and the
# download must be those bytes; SHA256SUMS must be sha256sum's text of them.
#   read_download(fd, name) -> {file name: bytes}, or Failed naming what differs
import hashlib
import io
import os
import zipfile

from outcome import Failed, shown
from release_zip import ENTRY_LIMIT, OPTIONAL_FILES, RELEASE_FILES, SUMMED_FILES, ZIP_LIMIT, release_zip


def read_download(fd, name):
    with os.fdopen(fd, "rb") as file:
        if os.fstat(fd).st_size > ZIP_LIMIT:
            raise Failed("%s: larger than a release can be (%d bytes)" % (name, ZIP_LIMIT))
        data = file.read(ZIP_LIMIT + 1)
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            files = {}
            for entry in archive.infolist():
                entry_name = shown(entry.filename)
                if entry.filename not in RELEASE_FILES:
                    raise Failed("entry %s: not a file a release holds (only %s)"
                                 % (entry_name, ", ".join(RELEASE_FILES)))
                if entry.filename in files:
                    raise Failed("entry %s: listed twice" % entry_name)
                if entry.file_size > ENTRY_LIMIT or entry.compress_size > ENTRY_LIMIT:
                    raise Failed("entry %s: larger than the limit of %d bytes a release file "
                                 "may have" % (entry_name, ENTRY_LIMIT))
                files[entry.filename] = archive.read(entry)
    except (zipfile.BadZipFile, zipfile.LargeZipFile, NotImplementedError, ValueError,
            EOFError) as error:
        raise Failed("%s: not a zip Python's zipfile reads: %s" % (name, shown(str(error))))
    for wanted in RELEASE_FILES:
        if wanted not in files and wanted not in OPTIONAL_FILES:
            raise Failed("entry %s: missing from the zip" % wanted)
    made = release_zip(files)
    if made != data:
        at = next((i for i, (a, b) in enumerate(zip(made, data)) if a != b), min(len(made), len(data)))
        raise Failed("%s: not the project's packing of its entries: its byte %d differs from "
                     "what release/release_zip.py writes for them (%d bytes, the download %d)"
                     % (name, at, len(made), len(data)))
    sums = {n: b"%s  %s\n" % (hashlib.sha256(files[n]).hexdigest().encode(), n.encode())
            for n in SUMMED_FILES}
    if files["SHA256SUMS"] != b"".join(sums.values()):
        wrong = [n for n in SUMMED_FILES if b"  %s\n" % n.encode() in files["SHA256SUMS"]
                 and sums[n] not in files["SHA256SUMS"]]
        raise Failed("SHA256SUMS: %s" % ("%s: FAILED, its hash is not the listed one" % wrong[0]
                     if wrong else "not what sha256sum writes for %s" % " ".join(SUMMED_FILES)))
    return files
