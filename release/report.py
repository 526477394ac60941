# Stage 5, report: the last line. "verified" (exit 0) only when nothing was
# left unchecked; else "NOT verified:" naming each thing not checked, with the
# lowest of their statuses (outcome.STATUSES), or "FAILED:" with its status.
import sys

from outcome import STATUSES


def report(name, covered, unchecked):
    """covered: phrases of what was checked; unchecked: [(status, phrase)]."""
    if not unchecked:
        print("verified: %s: %s" % (name, "; ".join(covered)), flush=True)
        return 0
    print("NOT verified: %s: %s (checked: %s)"
          % (name, "; ".join(phrase for _s, phrase in unchecked), "; ".join(covered) or "nothing"),
          flush=True)
    return min(status for status, _p in unchecked)


def failed(error):
    print("verify-release: FAILED: %s" % error, file=sys.stderr, flush=True)
    return error.status


def stopped(number):
    status = 128 + number
    print("NOT verified: %s; every process of the check was ended"
          % STATUSES[status][1], file=sys.stderr, flush=True)
    return status
