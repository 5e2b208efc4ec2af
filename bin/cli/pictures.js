'use strict';
// How `read` shows pictures: a short summary instead of the bytes, or the
// bytes saved as files beside a reference to them.

const crypto = require('node:crypto');
const fs = require('node:fs/promises');
const path = require('node:path');

const EXTENSIONS = new Map([
  ['image/jpeg', 'jpg'],
  ['image/jpg', 'jpg'],
  ['image/pjpeg', 'jpg'],
  ['image/png', 'png'],
  ['image/gif', 'gif'],
  ['image/bmp', 'bmp'],
  ['image/x-ms-bmp', 'bmp'],
  ['image/webp', 'webp'],
  ['image/tiff', 'tiff'],
  ['image/avif', 'avif'],
  ['image/heic', 'heic'],
  ['image/svg+xml', 'svg'],
  ['image/x-icon', 'ico'],
  ['image/vnd.microsoft.icon', 'ico'],
]);

// The file name extension for a MIME type read from a file. The type is
// untrusted text: anything that is not a known type or a short plain subtype
// becomes "bin", so it can never reach outside the picture directory.
function extensionFor(mimeType) {
  const type = (mimeType ?? '').trim().toLowerCase();
  if (EXTENSIONS.has(type)) return EXTENSIONS.get(type);
  const subtype = type.startsWith('image/') ? type.slice('image/'.length) : type;
  return /^[a-z0-9]{1,8}$/.test(subtype) ? subtype : 'bin';
}

function sha256Prefix(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
}

// The picture as `read` prints it: its fields without the bytes, then its size
// and either the start of its SHA-256 or the file it was saved to.
function describe(picture, extra) {
  const shown = { picType: picture.picType };
  if (picture.mimeType !== undefined) shown.mimeType = picture.mimeType;
  if (picture.description !== undefined) shown.description = picture.description;
  shown.size = picture.data.length;
  return { ...shown, ...extra };
}

// Replaces `image` and `allImages` in a read result by their descriptions.
// With a directory, every picture of `allImages` is saved there as
// "<file name>.<index>.<extension>" (`image`, the first front cover, is one
// of them), and `savedNames` (a Set shared by the whole run) refuses a name
// that an earlier file of the same run already used.
async function showPictures(file, tags, { directory, savedNames } = {}) {
  const { image, allImages } = tags;
  if (image === undefined && allImages === undefined) return tags;
  const shown = { ...tags };
  if (!directory) {
    if (image !== undefined) shown.image = describe(image, { sha256: sha256Prefix(image.data) });
    if (allImages !== undefined) {
      shown.allImages = allImages.map((p) => describe(p, { sha256: sha256Prefix(p.data) }));
    }
    return shown;
  }
  const pictures = [...(allImages ?? [])];
  // The first front cover is one of allImages; it gets its own file only if not.
  let imageIndex = -1;
  if (image !== undefined) {
    imageIndex = pictures.findIndex(
      (p) => p.picType === image.picType && p.data.equals(image.data),
    );
    if (imageIndex === -1) imageIndex = pictures.push(image) - 1;
  }
  const saved = [];
  for (const [index, picture] of pictures.entries()) {
    const target = path.join(
      directory,
      `${path.basename(file)}.${index}.${extensionFor(picture.mimeType)}`,
    );
    if (savedNames.has(target)) {
      throw new Error(`${target} was already written for another file of this run`);
    }
    savedNames.add(target);
    await fs.writeFile(target, picture.data);
    saved.push(target);
  }
  if (image !== undefined) shown.image = describe(image, { file: saved[imageIndex] });
  if (allImages !== undefined) {
    shown.allImages = allImages.map((p, index) => describe(p, { file: saved[index] }));
  }
  return shown;
}

module.exports = { extensionFor, sha256Prefix, showPictures };
