"""mutagen reading every tag and picture of each file.
Prints {"rate": files per second, "maxRssKb": peak memory}.

    mutagen_read.py <seconds> <file>...
"""
import json
import resource
import sys
import time

import mutagen


def main():
    seconds = float(sys.argv[1])
    paths = sys.argv[2:]
    files = 0
    checksum = 0
    start = time.perf_counter()
    while True:
        for path in paths:
            audio = mutagen.File(path)
            checksum += len(audio.tags.keys()) if audio.tags is not None else 0
            pictures = getattr(audio, "pictures", None)
            if pictures:
                checksum += sum(len(p.data) for p in pictures)
            files += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            break
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print(json.dumps({"rate": files / elapsed, "maxRssKb": usage.ru_maxrss, "checksum": checksum}))


if __name__ == "__main__":
    main()
