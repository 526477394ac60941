# The check's own scripts, read as it starts, as its caller: run as root from a
# checkout only root may read, it gives up root before it needs them, so it
# runs them from these copies, laid in its own folder (lay), or as text (bash -c).
#   text(NAME) -> the script's text; lay(FOLDER); path(NAME) -> its copy there
import os

ROOT = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..")
NAMES = ("release/rebuild.sh", "tools/debian-root", "tools/debian-mirror",
         "tools/lib/owned.sh", "tools/lib/debian-releases.sh")


def _read(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as file:
        return file.read()


TEXT = {name: _read(name) for name in NAMES}
_laid = []


def text(name):
    return TEXT[name]


def lay(folder):
    """Copies of the scripts in FOLDER/check, readable by this identity alone."""
    for name, content in TEXT.items():
        copy = os.path.join(folder, "check", name)
        os.makedirs(os.path.dirname(copy), 0o700, exist_ok=True)
        with open(os.open(copy, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o500), "w",
                  encoding="utf-8") as file:
            file.write(content)
    _laid[:] = [os.path.join(folder, "check")]


def path(name):
    return os.path.join(_laid[0], name)
