// TagLib doing the writing benchmark's work (see write_args.h): the title,
// and in grow mode the front cover replaced, through the primary tag only,
// saved in place. Audio properties are not read.
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>

#include "write_args.h"

namespace {

using TagLib::ByteVector;

// Removes every front cover and leaves pictures of other types alone, then adds the new one even
// if there was none to replace.
void replace_front_cover(TagLib::ID3v2::Tag* tag, const ByteVector& cover) {
  const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");  // a copy: removal edits it
  for (auto* frame : pictures) {
    auto* picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
      tag->removeFrame(frame);
    }
  }
  auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
  frame->setMimeType("image/jpeg");
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setPicture(cover);
  // The tag owns the frame from here on, so the unique_ptr must let go of it.
  tag->addFrame(frame.release());
}

// The caller must hand the result to an addPicture call, which takes ownership; nothing else frees
// it.
TagLib::FLAC::Picture* flac_picture(const ByteVector& cover) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setMimeType("image/jpeg");
  picture->setData(cover);
  return picture;
}

// The Ogg counterpart. pictureList() returns a list by value, so removing pictures inside the loop
// does not disturb the iteration.
void replace_front_cover(TagLib::Ogg::XiphComment* tag, const ByteVector& cover) {
  for (auto* picture : tag->pictureList()) {
    if (picture->type() == TagLib::FLAC::Picture::FrontCover) tag->removePicture(picture);
  }
  tag->addPicture(flac_picture(cover));
}

// Edits and saves one file in the branch of its concrete class. Returns false when the file cannot
// be opened, its class has no branch or the save fails, which ends the pass in run_pass.
bool write(const bench::WriteArgs& args, const ByteVector& cover, const std::string& path) {
  TagLib::FileRef ref(path.c_str(), /*readAudioProperties=*/false);
  if (ref.isNull()) return false;
  TagLib::File* file = ref.file();
  // In fit mode the title comes from the file name: 0007.mp3 gets "Track TITLE number 7". Without
  // the UTF8 argument the bytes would be taken as Latin-1.
  const TagLib::String title(args.grow ? args.title : bench::fit_title(path), TagLib::String::UTF8);
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    // Passing true creates the tag when the file has none.
    auto* tag = mpeg->ID3v2Tag(true);
    tag->setTitle(title);
    if (args.grow) replace_front_cover(tag, cover);
    // StripNone keeps the other tags in the file, and DoNotDuplicate stops TagLib from copying
    // fields between ID3v1 and ID3v2.
    return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                      TagLib::File::DoNotDuplicate);
  }
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    auto* tag = wav->ID3v2Tag();
    tag->setTitle(title);
    if (args.grow) replace_front_cover(tag, cover);
    return wav->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4);
  }
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    flac->xiphComment(true)->setTitle(title);
    if (args.grow) {
      // FLAC pictures are blocks of the file, not part of its Xiph comment, so the overload above
      // does not fit.
      for (auto* picture : flac->pictureList()) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover) flac->removePicture(picture);
      }
      flac->addPicture(flac_picture(cover));
    }
    return flac->save();
  }
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    vorbis->tag()->setTitle(title);
    if (args.grow) replace_front_cover(vorbis->tag(), cover);
    return vorbis->save();
  }
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    opus->tag()->setTitle(title);
    if (args.grow) replace_front_cover(opus->tag(), cover);
    return opus->save();
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    auto* tag = mp4->tag();
    tag->setTitle(title);
    if (args.grow) {
      TagLib::MP4::CoverArtList covers;
      covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, cover));
      // MP4 covers carry no picture type, so setting the item replaces all of them, not just a
      // front one.
      tag->setItem("covr", covers);
    }
    return mp4->save();
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bench::WriteArgs args;
  if (!bench::parse_write_args(argc, argv, args)) return 2;
  // The explicit length matters, as JPEG data contains zero bytes. Built once, before the timed
  // pass, and shared by all writes.
  const ByteVector cover(args.cover.data(), static_cast<unsigned>(args.cover.size()));
  return bench::run_pass(args, [&](const std::string& path) { return write(args, cover, path); });
}
