"""Tags every WAV file of a folder with mutagen, with the same ID3v2 frames
and cover as the MP3 corpus of bench/read/tag_corpus.py.

    tag_wav.py <cover.jpg> <folder>
"""
import os
import sys

from mutagen.wave import WAVE

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "read"))
import tag_corpus  # noqa: E402  (the fields and frames of the other corpora)


class _Saved:
    """Stands in for mutagen.id3.ID3 inside tag_corpus.tag_mp3: collects its
    frames, which are then stored in the WAVE file's own ID3 chunk."""

    def __init__(self, audio):
        self.audio = audio

    def add(self, frame):
        self.audio.tags.add(frame)

    def save(self, _path):
        self.audio.save()


def main():
    cover_path, folder = sys.argv[1:3]
    with open(cover_path, "rb") as handle:
        cover = handle.read()
    for i, name in enumerate(sorted(os.listdir(folder))):
        audio = WAVE(os.path.join(folder, name))
        audio.add_tags()
        tag_corpus.ID3 = lambda audio=audio: _Saved(audio)
        tag_corpus.tag_mp3(None, tag_corpus.fields(i), cover)


if __name__ == "__main__":
    main()
