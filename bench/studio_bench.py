#!/usr/bin/env python3
"""The studio's answer times: `trazor-pic serve --port 0` asked by 8 clients
at once, each on its own thread and connection, every question of the API on
pictures up to 20 x 20 (open rooms, rooms with random walls, generated
puzzles) and generate up to 20 x 20. Prints the median and the largest time
of each question, in seconds, and how its answers fell (for solve, also
whether its count was done in time).

usage: studio_bench.py TRAZOR-PIC [ROUNDS]
"""
import http.client
import json
import random
import statistics
import subprocess
import sys
import threading
import time
from collections import Counter, defaultdict

CLIENTS = 8


def room(width, height, walls, rng):
    """A framed picture with the start in a corner and `walls` of its squares walls."""
    squares = [["."] * width for _ in range(height)]
    for _ in range(walls):
        squares[rng.randrange(height)][rng.randrange(width)] = "#"
    squares[0][0] = "S"
    lines = ["#" * (width + 2)] + ["#" + "".join(row) + "#" for row in squares] + ["#" * (width + 2)]
    return "\n".join(lines) + "\n"


def client(port, jobs, times, answers, lock):
    connection = http.client.HTTPConnection("127.0.0.1", port)
    while True:
        with lock:
            if not jobs:
                break
            question, body = jobs.pop()
        start = time.monotonic()
        connection.request("POST", "/api/" + question, json.dumps(body),
                           {"Content-Type": "application/json"})
        reply = connection.getresponse()
        got = json.loads(reply.read())
        answer = got.get("answer", f"status {reply.status}")
        if question == "solve" and answer != "none" and got.get("count") is None:
            answer += " (count open)"
        elapsed = time.monotonic() - start
        with lock:
            times[question].append(elapsed)
            answers[question][answer] += 1
    connection.close()


def main():
    pic = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(1)
    server = subprocess.Popen([pic, "serve", "--port", "0"], stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline().rsplit(":", 1)[1].strip("/\n"))
    jobs = []
    for _ in range(rounds):
        width, height = rng.randint(4, 20), rng.randint(4, 20)
        jobs.append(("generate", {"width": width, "height": height, "seed": rng.randrange(10**6)}))
    # Puzzles with one path, as a maker draws them, from the generator.
    made = []
    for _, body in jobs:
        connection = http.client.HTTPConnection("127.0.0.1", port)
        connection.request("POST", "/api/generate", json.dumps(body),
                           {"Content-Type": "application/json"})
        reply = json.loads(connection.getresponse().read())
        # Closed, so that no idle connection holds one of the server's threads.
        connection.close()
        if reply["answer"] == "done":
            made.append(reply["picture"])
    pictures = made + [room(rng.randint(4, 20), rng.randint(4, 20), rng.randint(0, 30), rng)
                       for _ in range(2 * rounds)] + [room(20, 20, 0, rng)] * 4
    for question in ["check", "unique", "hints", "solve"]:
        jobs += [(question, {"picture": p}) for p in pictures]
    rng.shuffle(jobs)
    times, answers, lock = defaultdict(list), defaultdict(Counter), threading.Lock()
    threads = [threading.Thread(target=client, args=(port, jobs, times, answers, lock))
               for _ in range(CLIENTS)]
    start = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    wall = time.monotonic() - start
    server.terminate()
    server.wait()
    print(f"{CLIENTS} clients at once, {sum(map(len, times.values()))} questions in {wall:.1f} s")
    print(f"{'question':<10}{'asked':>7}{'median s':>10}{'max s':>9}  answers")
    for question in ["check", "unique", "hints", "solve", "generate"]:
        t = times[question]
        words = ", ".join(f"{word} {n}" for word, n in sorted(answers[question].items()))
        print(f"{question:<10}{len(t):>7}{statistics.median(t):>10.3f}{max(t):>9.3f}  {words}")


if __name__ == "__main__":
    main()
