"""Solves one-stroke grid puzzles and answers the puzzle maker's questions.

Squares are (row, col) of the puzzle's picture as its file has it, counted
from 1 with its frame of walls: the row:column of the reasons' words, of
trazor-pic's JSON and of the studio's API. A step is (square, square), from
the square the path leaves. Paths are letters from the start: d right, e up,
s left, x down. The results are named tuples with the fields of trazor-pic's
--json objects; an answer without a path has path and steps None. A
numbered puzzle (squares numbered 1..K that the path visits in order, an
end, walls between squares) keeps its rules in every question.
"""

import os
from typing import List, NamedTuple, Optional, Sequence, Tuple, Union, final, overload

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

class Colours(NamedTuple):
    """Floor squares of the start's colour (the start not counted) and of the other."""

    start: int
    other: int
    path_may_cover: bool

class Check(NamedTuple):
    """The picture's floor, start and colours, and the quick reasons for no path."""

    floor: int
    start: _Square
    colours: Colours
    reasons: List[Reason]

class Unique(NamedTuple):
    """answer: "one", "several" or "none"; paths: the one, or two of several."""

    answer: str
    paths: List[str]
    apart: List[_Square]
    reasons: List[Reason]
    shown_by_engine: bool

class Hints(NamedTuple):
    """The steps every path takes, in the path's order; path and steps None without one."""

    answer: str
    path: Optional[str]
    steps: Optional[int]
    forced: List[Tuple[_Square, _Square]]
    reasons: List[Reason]
    shown_by_engine: bool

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
    steps_found: int
    steps: int
    gave_up: bool
    score: float
    gives_away: float
    contradiction: Optional[str]
    path: Optional[str]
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
    """A one-stroke puzzle: floor squares, walls and a start; a numbered one's rules."""

    @staticmethod
    def read(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> Puzzle: ...
    @staticmethod
    def from_text(text: str) -> Puzzle: ...
    @staticmethod
    def numbered(width: int, height: int, numbers: Sequence[_Square], *,
                 walls: Sequence[Tuple[_Square, _Square]] = ...,
                 end: Union[None, str, _Square] = None,
                 blocked: Sequence[_Square] = ...) -> Puzzle: ...
    @property
    def numbers(self) -> List[_Square]: ...
    @property
    def end(self) -> Optional[_Square]: ...
    @property
    def walls(self) -> List[Tuple[_Square, _Square]]: ...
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
    def check(self) -> Check: ...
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
             count: None = None, numbers: Optional[int] = None,
             walls_between: Optional[int] = None, end: Optional[str] = None) -> Puzzle: ...
@overload
def generate(width: int, height: int, seed: int = 1, *, walls: Optional[int] = None,
             start: Union[None, str, _Square] = None, grade: Optional[str] = None,
             count: int, numbers: Optional[int] = None,
             walls_between: Optional[int] = None, end: Optional[str] = None) -> List[Puzzle]: ...
