// Compiled with tsc --noEmit (tools/check_types.js), never run: every
// function and record of index.d.ts used as a program would use them, through
// the package's own name (so through its `exports` types), and the calls that
// the declarations must refuse, each marked @ts-expect-error: if a declaration
// stops refusing one, the unused marker fails the compile.

import * as tagsmith from 'tagsmith';
import {
  AudioImageType,
  type ApiAudioImageType,
  type ApiAudioTags,
  type ApiImage,
  type ApiPosition,
  type TagsmithError,
  type TagsmithErrorCode,
  type WritableAudioTags,
} from 'tagsmith';

// Exact type equality (not mere assignability).
type Equal<A, B> =
  (<T>() => T extends A ? 1 : 2) extends <T>() => T extends B ? 1 : 2 ? true : false;
function assertType<Condition extends true>(): void {}

// The picture types: exactly these 21 names, each its own value.
type ExpectedPictureTypes =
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
assertType<Equal<ApiAudioImageType, ExpectedPictureTypes>>();
assertType<Equal<keyof typeof AudioImageType, ExpectedPictureTypes>>();
assertType<Equal<typeof AudioImageType.CoverFront, 'CoverFront'>>();
assertType<Equal<(typeof AudioImageType)[ApiAudioImageType], ApiAudioImageType>>();
// @ts-expect-error: no such picture type
AudioImageType.Front;
// @ts-expect-error: the enumeration is read-only
AudioImageType.Icon = 'Icon';

// Every picture type handled by name: the switch is exhaustive.
function pictureLabel(type: ApiAudioImageType): string {
  switch (type) {
    case 'Icon':
    case 'OtherIcon':
      return 'icon';
    case 'CoverFront':
    case 'CoverBack':
    case 'Leaflet':
    case 'Media':
      return 'release';
    case 'LeadArtist':
    case 'Artist':
    case 'Conductor':
    case 'Band':
    case 'Composer':
    case 'Lyricist':
      return 'people';
    case 'RecordingLocation':
    case 'DuringRecording':
    case 'DuringPerformance':
    case 'ScreenCapture':
    case 'BrightFish':
    case 'Illustration':
      return 'scene';
    case 'BandLogo':
    case 'PublisherLogo':
      return 'logo';
    case 'Other':
      return 'other';
    default: {
      const unhandled: never = type;
      return unhandled;
    }
  }
}

// The write record has the fields of the read record, each also nullable.
assertType<Equal<keyof WritableAudioTags, keyof ApiAudioTags>>();
assertType<
  Equal<{ [Field in keyof ApiAudioTags]-?: Exclude<WritableAudioTags[Field], null> },
    { [Field in keyof ApiAudioTags]-?: ApiAudioTags[Field] }>
>();
assertType<Equal<Extract<ApiAudioTags[keyof ApiAudioTags], null>, never>>();

// The records as read: every field optional, with its own type.
function describeTags(tags: ApiAudioTags): string[] {
  const lines: string[] = [];
  if (tags.title !== undefined) lines.push(tags.title.toUpperCase());
  lines.push(...(tags.artists ?? []), ...(tags.albumArtists ?? []));
  if (tags.album !== undefined) lines.push(tags.album);
  if (tags.year !== undefined) lines.push(tags.year.toFixed(0));
  if (tags.genre !== undefined) lines.push(tags.genre);
  const position = (p: ApiPosition | undefined): string => `${p?.no ?? '?'}/${p?.of ?? '?'}`;
  lines.push(position(tags.track), position(tags.disc));
  if (tags.comment !== undefined) lines.push(tags.comment);
  const pictures: ApiImage[] = tags.allImages ?? (tags.image ? [tags.image] : []);
  for (const picture of pictures) {
    const bytes: Buffer = picture.data;
    const mime: string | undefined = picture.mimeType;
    const description: string | undefined = picture.description;
    lines.push(`${pictureLabel(picture.picType)} ${mime ?? '?'} ${description ?? ''} ${bytes.length}`);
  }
  // @ts-expect-error: the year is a number
  tags.year?.toUpperCase();
  // @ts-expect-error: optional: may be absent
  tags.title.length;
  // @ts-expect-error: no such field
  tags.artist;
  return lines;
}

async function everyFunction(path: string, audio: Buffer, picture: Buffer): Promise<void> {
  const fromFile = await tagsmith.readTags(path);
  const fromBuffer = await tagsmith.readTagsFromBuffer(audio);
  assertType<Equal<typeof fromFile, ApiAudioTags>>();
  assertType<Equal<typeof fromBuffer, ApiAudioTags>>();
  describeTags(fromFile);

  const update: ApiAudioTags = {
    title: 'Title',
    artists: ['A', 'B'],
    album: 'Album',
    year: 2021,
    genre: 'Jazz',
    track: { no: 3, of: 12 },
    albumArtists: [],
    comment: 'comment',
    disc: { of: 2 },
    image: { data: picture, picType: AudioImageType.CoverFront },
    allImages: [
      { data: picture, picType: 'CoverBack', mimeType: 'image/png', description: 'back' },
    ],
  };
  const written: void = await tagsmith.writeTags(path, update);
  // A read result goes back into a write as it is.
  await tagsmith.writeTagsToBuffer(audio, fromBuffer);
  // null removes a field: any of the eleven, beside values.
  const removal: WritableAudioTags = {
    title: null,
    artists: null,
    album: null,
    year: null,
    genre: null,
    track: null,
    albumArtists: null,
    comment: null,
    disc: null,
    image: null,
    allImages: null,
  };
  await tagsmith.writeTags(path, removal);
  await tagsmith.writeTagsToBuffer(audio, { title: 'kept', comment: null, image: null });
  const rewritten: Buffer = await tagsmith.writeTagsToBuffer(audio, { title: 'only this' });
  const cleared: void = await tagsmith.clearTags(path);
  const emptied: Buffer = await tagsmith.clearTagsToBuffer(rewritten);
  void [written, cleared, emptied];

  const cover = await tagsmith.readCoverImageFromFile(path);
  assertType<Equal<typeof cover, Buffer | null>>();
  // @ts-expect-error: there may be no cover
  cover.length;
  if (cover !== null) cover.length;
  const coverOfBuffer = await tagsmith.readCoverImageFromBuffer(audio);
  assertType<Equal<typeof coverOfBuffer, Buffer | null>>();
  const coverWritten: void = await tagsmith.writeCoverImageToFile(path, picture);
  const withCover: Buffer = await tagsmith.writeCoverImageToBuffer(audio, picture);
  void [coverWritten, withCover];

  // Every function gives a promise at once.
  assertType<Equal<ReturnType<typeof tagsmith.clearTags>, Promise<void>>>();
  assertType<Equal<ReturnType<typeof tagsmith.writeTagsToBuffer>, Promise<Buffer>>>();

  try {
    await tagsmith.readTags(path);
  } catch (caught) {
    const error = caught as TagsmithError;
    const code: TagsmithErrorCode = error.code;
    const message: string = error.message;
    void [code, message];
    if (error.code === 'GenericFailure' || error.code === 'StringExpected') return;
    // @ts-expect-error: not a status name
    if (error.code === 'ENOENT') return;
  }
}

// Wrong calls.
async function wrongCalls(path: string, audio: Buffer, picture: Buffer): Promise<void> {
  // @ts-expect-error: a path, not a Buffer
  await tagsmith.readTags(audio);
  // @ts-expect-error: a Buffer, not a path
  await tagsmith.readTagsFromBuffer(path);
  // @ts-expect-error: the path is missing
  await tagsmith.readTags();
  // @ts-expect-error: the tags are missing
  await tagsmith.writeTags(path);
  // @ts-expect-error: the year is a number
  await tagsmith.writeTags(path, { year: '2021' });
  // @ts-expect-error: artists are a list
  await tagsmith.writeTags(path, { artists: 'A' });
  // @ts-expect-error: positions hold numbers
  await tagsmith.writeTags(path, { track: { no: '3' } });
  // @ts-expect-error: the record itself is no field: null is refused
  await tagsmith.writeTags(path, null);
  // @ts-expect-error: null only for a whole field, not for an element
  await tagsmith.writeTags(path, { artists: ['A', null] });
  // @ts-expect-error: null only for a whole field, not for a part of a position
  await tagsmith.writeTags(path, { track: { no: null } });
  // @ts-expect-error: null only for a whole field, not for a text of a picture
  await tagsmith.writeTags(path, { image: { data: picture, picType: 'Other', mimeType: null } });
  // @ts-expect-error: a read result holds no null
  const readTitle: string | undefined = ({} as WritableAudioTags).title;
  void readTitle;
  // @ts-expect-error: a picture needs its bytes
  await tagsmith.writeTags(path, { image: { picType: 'CoverFront' } });
  // @ts-expect-error: a picture type by name, not by number
  await tagsmith.writeTagsToBuffer(audio, { image: { data: picture, picType: 3 } });
  // @ts-expect-error: no such picture type
  await tagsmith.writeTagsToBuffer(audio, { allImages: [{ data: picture, picType: 'Front' }] });
  // @ts-expect-error: picture bytes are a Buffer
  await tagsmith.writeCoverImageToFile(path, 'cover.jpg');
  // @ts-expect-error: a Buffer of audio data, not a path
  await tagsmith.writeCoverImageToBuffer(path, picture);
  // @ts-expect-error: clearing takes the path only
  await tagsmith.clearTags(path, {});
  // @ts-expect-error: the result of a buffer write is a Buffer, not a string
  const text: string = await tagsmith.clearTagsToBuffer(audio);
  void text;
  // @ts-expect-error: no such function
  await tagsmith.readTag(path);
}

export { everyFunction, wrongCalls };
