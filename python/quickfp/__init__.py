"""quickfp: the fingerprint of a file's first 32765 bytes and its size.

The fingerprint is what ``quickfp -md5 PATH`` prints: three sums of sampled
bytes, cheap whatever the file's size, and no digest.

    >>> import quickfp
    >>> fingerprint, size = quickfp.fingerprint("data.bin")
    >>> with open("data.bin", "rb") as f:
    ...     fingerprint, size = quickfp.fingerprint(f)
    >>> fingerprint, size = quickfp.fingerprint_bytes(b"bytes in memory")
    >>> for result in quickfp.fingerprint_files(paths):
    ...     print(result.path, result.fingerprint, result.size, result.error)

quickfp.dask spreads a tree over a Dask cluster.
"""
from ._quickfp import (
    FileIterator,
    FileResult,
    ShortFileError,
    __version__,
    available_cpus,
    fingerprint,
    fingerprint_bytes,
    fingerprint_files,
)

__all__ = [
    "FileIterator",
    "FileResult",
    "ShortFileError",
    "__version__",
    "available_cpus",
    "fingerprint",
    "fingerprint_bytes",
    "fingerprint_files",
]
