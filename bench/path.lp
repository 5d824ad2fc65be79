% Is there a one-stroke path? The same question trazor answers, for gringo
% and clasp. The facts of one picture: floor(R,C) for every floor square and
% start(R,C) for the start square (row R, column C).
%
% A covering path is a set of grid edges: the start square and one floor
% square (the far end) have one of them, every other floor square two, and
% they all hang together, reached from the start.

square(R,C) :- floor(R,C).
square(R,C) :- start(R,C).

% The edges between neighbouring squares, each once (rightward or downward).
neighbours(R,C,R,C+1) :- square(R,C), square(R,C+1).
neighbours(R,C,R+1,C) :- square(R,C), square(R+1,C).
{ edge(R,C,R2,C2) } :- neighbours(R,C,R2,C2).

link(R,C,R2,C2) :- edge(R,C,R2,C2).
link(R2,C2,R,C) :- edge(R,C,R2,C2).

1 { far_end(R,C) : floor(R,C) } 1.

:- start(R,C), #count { R2,C2 : link(R,C,R2,C2) } != 1.
:- far_end(R,C), #count { R2,C2 : link(R,C,R2,C2) } != 1.
:- floor(R,C), not far_end(R,C), #count { R2,C2 : link(R,C,R2,C2) } != 2.

% Optional (gringo -c colours=1): the colour rule. Every step changes the
% colour of a chessboard, so the far end's colour follows from the start's and
% the number of floor squares; it rules out at once a pocket of the wrong
% colour, which the degrees alone cannot (clasp cannot count colours).
#const colours = 0.
floor_count(N) :- N = #count { R,C : floor(R,C) }.
:- colours = 1, far_end(R,C), start(SR,SC), floor_count(N), (R + C + SR + SC + N) \ 2 != 0.

% With those degrees the edges are one path from the start plus any number of
% closed loops; every square reached from the start leaves no room for a loop.
reached(R,C) :- start(R,C).
reached(R2,C2) :- reached(R,C), link(R,C,R2,C2).
:- square(R,C), not reached(R,C).

#show edge/4.
