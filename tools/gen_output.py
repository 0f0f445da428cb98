"""The command line the table generators share.

  <generator> OUTPUT        write the C++ source
  <generator> --check FILE  exit 1 when FILE differs from what would be written
"""
import sys


def run(build, usage):
    """Writes or checks build()'s text as the arguments ask; the process's exit status."""
    text = build()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text:
                print(f"{sys.argv[2]} differs from the generator's output", file=sys.stderr)
                return 1
        return 0
    if len(sys.argv) != 2:
        print(usage, file=sys.stderr)
        return 2
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write(text)
    return 0
