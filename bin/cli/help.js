'use strict';
// The help texts: `tagsmith --help` and `tagsmith COMMAND --help`.

const overview = `Usage: tagsmith COMMAND [OPTION]... FILE...

Reads, writes and clears the metadata tags of audio files (MP3, AAC, WAV,
AIFF, FLAC, Ogg Vorbis, Opus, Speex, MP4/M4A, Monkey's Audio, Musepack,
WavPack).

Commands:
  read FILE...              print the tags of each file as JSON
  write FILE... OPTIONS     change the given fields of each file
  clear FILE...             empty the tag of each file
  cover FILE [OUT]          save the front cover (to standard output without OUT)
  cover FILE --set IMAGE    make IMAGE the front cover
  help [COMMAND]            show this text, or a command's

Options:
  -h, --help                show help (after a command: that command's)
  -V, --version             show the version

Exit status: 0 when every file succeeded, 1 when any failed, 2 for a usage
error. Run 'tagsmith COMMAND --help' for a command's options.
`;

const manyFiles = `  -r, --recursive           take the audio files under each directory named
                            (by extension: .mp3 .flac .m4a .ogg .opus ...)
  -j, --jobs N              at most N files in work at once (default: twice
                            the number of processors, at most 32)
  -h, --help                show this text`;

const commands = {
  read: `Usage: tagsmith read [OPTION]... FILE...

Prints a JSON array with one element for each file read: { "file", "tags" }.
Pictures are shown as their type, MIME type, description, size and the first
12 hex digits of their SHA-256, not as bytes.

Options:
  --pictures DIR            save every picture in DIR as
                            <file name>.<index>.<extension> and show its path
                            instead of the hash
${manyFiles}
`,
  write: `Usage: tagsmith write FILE... FIELD-OPTION...

Merges the given fields into the tag of each file; fields not given keep
their values. A field given replaces every value of its kind; a field
removed loses all of them.

Field options:
  --title TEXT
  --artist NAME             repeat for more artists
  --album TEXT
  --year N
  --genre TEXT
  --track N[/M] | /M        track N of M
  --disc N[/M] | /M         disc N of M
  --album-artist NAME       repeat for more album artists
  --comment TEXT
  --cover IMAGE             make the picture file IMAGE the front cover
  --remove FIELD            remove the field; repeat for more. FIELD: title,
                            artists, album, year, genre, track, albumArtists,
                            comment, disc, image (the front covers) or
                            allImages (every picture); artist, album-artist
                            and cover name the fields of those options

Options:
${manyFiles}
`,
  clear: `Usage: tagsmith clear [OPTION]... FILE...

Empties the tag of each file (its other tags are kept).

Options:
${manyFiles}
`,
  cover: `Usage: tagsmith cover FILE [OUT]
       tagsmith cover FILE --set IMAGE

Saves the bytes of the front cover of FILE to OUT ('-' or no OUT: standard
output, which must then not be a terminal; never FILE itself), or with --set
makes the picture file IMAGE its front cover. A file without a front cover is
a failure.

Options:
  --set IMAGE               the picture to store as the front cover
  -h, --help                show this text
`,
};

function helpText(command) {
  return command ? commands[command] : overview;
}

function usageHint(command) {
  return command ? `Try 'tagsmith ${command} --help'.` : "Try 'tagsmith --help'.";
}

module.exports = { helpText, usageHint };
