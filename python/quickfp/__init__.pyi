"""Type hints of quickfp."""
import os
from types import TracebackType
from typing import (Iterable, Iterator, NamedTuple, Optional, Protocol,
                    Tuple, Type, Union)

StrOrBytesPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

__version__: str

class _HasFileno(Protocol):
    def fileno(self) -> int: ...

ReadableBuffer = Union[bytes, bytearray, memoryview]

class ShortFileError(OSError):
    """A file held fewer bytes than its size promised (errno is None)."""

class FileResult(NamedTuple):
    """What became of one file: a failure as its OSError in ``error``."""

    path: StrOrBytesPath
    fingerprint: Optional[str]
    size: Optional[int]
    error: Optional[OSError]

class FileIterator(Iterator[FileResult]):
    """The results of fingerprint_files, in the order of the paths."""

    def __iter__(self) -> "FileIterator": ...
    def __next__(self) -> FileResult: ...
    def close(self) -> None: ...
    def __enter__(self) -> "FileIterator": ...
    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> bool: ...

def fingerprint(path: Union[StrOrBytesPath, int, _HasFileno]) -> Tuple[str, int]:
    """The fingerprint and size of the file at ``path``, or of an open file
    or descriptor (read at offset 0, its position kept); OSError if none."""

def fingerprint_bytes(data: ReadableBuffer) -> Tuple[str, int]:
    """The fingerprint and size of a file holding the bytes of ``data``."""

def fingerprint_files(
    paths: Iterable[StrOrBytesPath], jobs: int = 0
) -> FileIterator:
    """The results for ``paths`` in their order, from ``jobs`` threads."""

def available_cpus() -> int:
    """The number of CPUs the process may run on."""
