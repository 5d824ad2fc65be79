"""Solves one-stroke grid puzzles and answers the puzzle maker's questions.

Squares are (row, col) of the puzzle's picture, counted from 0 with its
frame of walls (trazor-pic's words and JSON count them from 1). Paths are
letters from the start: d right, e up, s left, x down.
"""

import os
from typing import List, NamedTuple, Optional, Tuple, Union, final, overload

__version__: str

_Square = Tuple[int, int]

class PuzzleError(ValueError):
    """A puzzle file, picture or request the module refuses."""

class UndecidedError(RuntimeError):
    """A question that ended without an answer."""

class Reason(NamedTuple):
    """Why there is no path: its words and its squares."""

    text: str
    squares: List[_Square]

class Unique(NamedTuple):
    """answer: "one", "several" or "none"; paths: the one, or two of several."""

    answer: str
    paths: List[str]
    reasons: List[Reason]

class Hints(NamedTuple):
    """The steps every path takes: (square, letter) in path's order."""

    answer: str
    path: str
    forced: List[Tuple[_Square, str]]
    steps: int
    reasons: List[Reason]

class Deduction(NamedTuple):
    """level 0 the rules, 1 a step tried, 2 steps tried within one."""

    level: int
    text: str
    squares: List[_Square]

class Grade(NamedTuple):
    """grade: "easy", "medium", "hard", "beyond" or "no path"."""

    grade: str
    rule_deductions: int
    tried_deductions: int
    trials: int
    gave_up: bool
    contradiction: Optional[str]
    path: Optional[str]
    steps_found: int
    steps: int
    trail: List[Deduction]

@final
class Paths:
    """Every path of a puzzle, found as they are taken; close() stops the search."""

    def __iter__(self) -> Paths: ...
    def __next__(self) -> str: ...
    def close(self) -> None: ...
    def __enter__(self) -> Paths: ...
    def __exit__(self, *args: object) -> None: ...

@final
class Puzzle:
    """A one-stroke puzzle: floor squares, walls and a start."""

    @staticmethod
    def read(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> Puzzle: ...
    @staticmethod
    def from_text(text: str) -> Puzzle: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def start(self) -> _Square: ...
    def first_path(self) -> Optional[str]: ...
    def paths(self) -> Paths: ...
    def count(self, memory: Optional[int] = None, threads: Optional[int] = None) -> int: ...
    def exists(self) -> bool: ...
    def unique(self) -> Unique: ...
    def hints(self) -> Hints: ...
    def grade(self, explain: bool = False) -> Grade: ...
    def to_text(self) -> str: ...
    def to_bytes(self) -> bytes: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@overload
def generate(width: int, height: int, seed: int = 1, *, walls: Optional[int] = None,
             start: Union[None, str, _Square] = None, grade: Optional[str] = None,
             count: None = None) -> Puzzle: ...
@overload
def generate(width: int, height: int, seed: int = 1, *, walls: Optional[int] = None,
             start: Union[None, str, _Square] = None, grade: Optional[str] = None,
             count: int) -> List[Puzzle]: ...
