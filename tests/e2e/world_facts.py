"""The world's facts (src/base/world.h) as the build wrote them beside the programs, in
dunmarrow-facts.json (cmake/WorldFacts.cmake): the pictures' names, the sizes, the seeds."""
import json
import os

FILE = "dunmarrow-facts.json"


def load(where):
    """The facts of `where`: the JSON file itself, the build's folder of programs that
    holds it, or a program in that folder."""
    if os.path.isdir(where):
        where = os.path.join(where, FILE)
    elif not where.endswith(".json"):
        where = os.path.join(os.path.dirname(os.path.realpath(where)), FILE)
    with open(where, encoding="utf-8") as f:
        return json.load(f)
