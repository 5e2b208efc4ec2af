// Type declarations for tagsmith: read, write and clear the metadata tags of
// audio files (MP3, AAC, WAV, AIFF, FLAC, Ogg Vorbis, Opus, Speex, MP4/M4A,
// Monkey's Audio, Musepack, WavPack).
//
// Every function returns a promise at once and does its work on a worker
// thread. Badly shaped arguments make the call throw synchronously; failures
// of the work reject the promise. Both kinds of error carry a `code` (a
// Node-API status name, "GenericFailure" for the module's own failures).

/// <reference types="node" />

/** The picture types of the ID3v2 attached-picture frame, by name. */
export type ApiAudioImageType =
  | 'Icon'
  | 'OtherIcon'
  | 'CoverFront'
  | 'CoverBack'
  | 'Leaflet'
  | 'Media'
  | 'LeadArtist'
  | 'Artist'
  | 'Conductor'
  | 'Band'
  | 'Composer'
  | 'Lyricist'
  | 'RecordingLocation'
  | 'DuringRecording'
  | 'DuringPerformance'
  | 'ScreenCapture'
  | 'BrightFish'
  | 'Illustration'
  | 'BandLogo'
  | 'PublisherLogo'
  | 'Other';

/** Every picture type, each property holding its own name. */
export declare const AudioImageType: { readonly [Name in ApiAudioImageType]: Name };

/**
 * A number within a set: a track of an album, a disc of a release. Given to
 * a write it must be an object; `no` and `of` are whole numbers from 0 to
 * 4294967295 (another number, NaN and Infinity included, makes the call throw).
 */
export interface ApiPosition {
  no?: number;
  of?: number;
}

/** A picture of a tag. Its texts may hold no NUL character (U+0000). */
export interface ApiImage {
  data: Buffer;
  picType: ApiAudioImageType;
  mimeType?: string;
  description?: string;
}

/**
 * The fields of a file's primary tag, as reading gives them: absent fields
 * are left out of the object, never undefined or null.
 */
export interface ApiAudioTags {
  title?: string;
  artists?: string[];
  album?: string;
  /** A whole number from 0 to 4294967295. */
  year?: number;
  genre?: string;
  track?: ApiPosition;
  albumArtists?: string[];
  comment?: string;
  disc?: ApiPosition;
  /** The first front cover. Written as the front cover, whatever its picType. */
  image?: ApiImage;
  /** Every picture, front covers first. Written, it replaces every picture. */
  allImages?: ApiImage[];
}

/**
 * The record a write merges into a file's primary tag. A field that is
 * missing or undefined is left as the file has it; a value replaces the
 * field's values; null removes the field. Only the fields themselves take
 * null: inside one (an element of a list, a part of a position, a text of
 * a picture) null is refused. The record must be an object (not an array);
 * no text in it may hold a NUL character (U+0000). Every read result
 * (ApiAudioTags) is a valid write record.
 */
export interface WritableAudioTags {
  title?: string | null;
  /** null removes the artists: the single artist field and the artist list. */
  artists?: string[] | null;
  album?: string | null;
  /** A whole number from 0 to 4294967295; null removes the year and the date. */
  year?: number | null;
  genre?: string | null;
  /** null removes the number and the total. */
  track?: ApiPosition | null;
  /** null removes the album artists: the single field and the list. */
  albumArtists?: string[] | null;
  /** null removes every comment that reading could give. */
  comment?: string | null;
  /** null removes the number and the total. */
  disc?: ApiPosition | null;
  /** Written as the front cover, whatever its picType; null removes the front covers. */
  image?: ApiImage | null;
  /** Replaces every picture; null removes every picture. */
  allImages?: ApiImage[] | null;
}

/** The Node-API status names that an error's `code` holds. */
export type TagsmithErrorCode =
  | 'Ok'
  | 'InvalidArg'
  | 'ObjectExpected'
  | 'StringExpected'
  | 'NameExpected'
  | 'FunctionExpected'
  | 'NumberExpected'
  | 'BooleanExpected'
  | 'ArrayExpected'
  | 'GenericFailure'
  | 'PendingException'
  | 'Cancelled'
  | 'EscapeCalledTwice'
  | 'HandleScopeMismatch'
  | 'CallbackScopeMismatch'
  | 'QueueFull'
  | 'Closing'
  | 'BigintExpected'
  | 'DateExpected'
  | 'ArrayBufferExpected'
  | 'DetachableArraybufferExpected'
  | 'WouldDeadlock'
  | 'NoExternalBuffersAllowed'
  | 'Unknown';

/**
 * An error of this module: `code` is a Node-API status name
 * ("GenericFailure" for the operations' own failures). An exception that the
 * caller's own code raised while an argument was read (a throwing getter or
 * proxy trap, say) is thrown as it is instead.
 */
export interface TagsmithError extends Error {
  code: TagsmithErrorCode;
}

/** Reads the primary tag of the audio file at `path`. */
export declare function readTags(path: string): Promise<ApiAudioTags>;
/** Reads the primary tag of a whole audio file held in `data`. */
export declare function readTagsFromBuffer(data: Buffer): Promise<ApiAudioTags>;
/**
 * Merges `tags` into the primary tag of the file, in place: the fields given
 * replace the file's, those given as null are removed, the others stay.
 */
export declare function writeTags(path: string, tags: WritableAudioTags): Promise<void>;
/** As writeTags, on a copy of `data`; resolves with the rewritten audio data. */
export declare function writeTagsToBuffer(data: Buffer, tags: WritableAudioTags): Promise<Buffer>;
/** Empties the primary tag of the file, in place. */
export declare function clearTags(path: string): Promise<void>;
/** As clearTags, on a copy of `data`; resolves with the rewritten audio data. */
export declare function clearTagsToBuffer(data: Buffer): Promise<Buffer>;
/** The bytes of the first front cover of the file, or null when there is none. */
export declare function readCoverImageFromFile(path: string): Promise<Buffer | null>;
/** The bytes of the first front cover in `data`, or null when there is none. */
export declare function readCoverImageFromBuffer(data: Buffer): Promise<Buffer | null>;
/** Stores `image` as the front cover of the file (its type detected from its bytes). */
export declare function writeCoverImageToFile(path: string, image: Buffer): Promise<void>;
/** As writeCoverImageToFile, on a copy of `data`; resolves with the rewritten audio data. */
export declare function writeCoverImageToBuffer(data: Buffer, image: Buffer): Promise<Buffer>;
