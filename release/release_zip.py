# The release zip has one layout, written here and nowhere else: the release's
# files in a fixed order, stored (not compressed), with fixed times, modes and
# maker, and nothing more. The check makes it again from a download's entries
# and accepts the download only when it is these bytes.
#   release_zip.py pack FOLDER OUT_ZIP    packs the release's files in FOLDER
#   release_zip.py summed                 prints the names SHA256SUMS lists
import os
import stat
import struct
import sys
import zlib

# The release's files in the zip's order; the signature only when it was made.
RELEASE_FILES = ("vornelle.exe", "README.md", "LICENSE", "BUILDINFO", "SHA256SUMS",
                 "SHA256SUMS.asc")
OPTIONAL_FILES = ("SHA256SUMS.asc",)
# The files SHA256SUMS lists, in its order: those packed before it.
SUMMED_FILES = RELEASE_FILES[:RELEASE_FILES.index("SHA256SUMS")]
# No genuine entry comes near this (the largest, the signed exe, is tens of KB).
ENTRY_LIMIT = 1024 * 1024
ZIP_LIMIT = len(RELEASE_FILES) * (ENTRY_LIMIT + 1024)
# Stored, 1980-01-01 00:00 in MS-DOS form, a regular file of mode 0644 made on
# Unix by a writer of version 2.0; version 1.0 reads a stored entry.
LOCAL = struct.Struct("<IHHHHHIIIHH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
END = struct.Struct("<IHHHHIIH")
DOS_DATE, MADE_BY, NEEDED = (1 << 5) | 1, (3 << 8) | 20, 10
FILE_ATTRIBUTES = (stat.S_IFREG | 0o644) << 16


def release_zip(files):
    """The release zip's bytes of files {name: bytes}."""
    body, directory = bytearray(), bytearray()
    for name in (name for name in RELEASE_FILES if name in files):
        data, raw = files[name], name.encode("ascii")
        crc, at = zlib.crc32(data), len(body)
        body += LOCAL.pack(0x04034B50, NEEDED, 0, 0, 0, DOS_DATE, crc, len(data), len(data),
                           len(raw), 0) + raw + data
        directory += CENTRAL.pack(0x02014B50, MADE_BY, NEEDED, 0, 0, 0, DOS_DATE, crc,
                                  len(data), len(data), len(raw), 0, 0, 0, 0, FILE_ATTRIBUTES,
                                  at) + raw
    count = sum(name in files for name in RELEASE_FILES)
    return bytes(body + directory + END.pack(0x06054B50, 0, 0, count, count, len(directory),
                                              len(body), 0))


def main(args):
    if args == ["summed"]:
        print("\n".join(SUMMED_FILES))
        return 0
    if len(args) != 3 or args[0] != "pack":
        print("usage: release_zip.py pack FOLDER OUT_ZIP | summed", file=sys.stderr)
        return 2
    files = {}
    for name in filter(os.path.exists, (os.path.join(args[1], n) for n in RELEASE_FILES)):
        with open(name, "rb") as file:
            files[os.path.basename(name)] = file.read(ENTRY_LIMIT + 1)
    for name in RELEASE_FILES:
        if name not in files and name not in OPTIONAL_FILES or len(files.get(name, b"")) > ENTRY_LIMIT:
            print("release zip: %s is missing or larger than %d bytes" % (name, ENTRY_LIMIT),
                  file=sys.stderr)
            return 1
    fd = os.open(args[2], os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
    with os.fdopen(fd, "wb") as file:
        file.write(release_zip(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
