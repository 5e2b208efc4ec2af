// TagLib reading the same fields and pictures that tagsmith returns: the basic
// fields, the album artist and the picture bytes of the primary tag.
// Prints {"rate": files per second, "maxRssKb": peak memory, "cpuUs": user and
// system time of the process per file}.
//
//   taglib_read <seconds> <file>...
#include <sys/resource.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Sums the bytes of the embedded pictures, not their number: two pictures of 1000 and 500 bytes
// give 1500. The casts pick the container by the file's runtime type, since each class keeps its
// pictures elsewhere; a type matched by none of them gives 0.
size_t picture_bytes(TagLib::File* file) {
  size_t total = 0;
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (auto* id3 = mpeg->ID3v2Tag()) {
      for (auto* frame : id3->frameList("APIC")) {
        total += static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)->picture().size();
      }
    }
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (auto* id3 = wav->ID3v2Tag()) {
      for (auto* frame : id3->frameList("APIC")) {
        total += static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)->picture().size();
      }
    }
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    // FLAC pictures come from the file object itself, while the Ogg types below keep theirs in the
    // comment tag.
    for (auto* picture : flac->pictureList()) total += picture->data().size();
  } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    for (auto* picture : vorbis->tag()->pictureList()) total += picture->data().size();
  } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    for (auto* picture : opus->tag()->pictureList()) total += picture->data().size();
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    if (auto* tag = mp4->tag(); tag && tag->contains("covr")) {
      for (const auto& cover : tag->item("covr").toCoverArtList()) total += cover.data().size();
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one path must be given, so the divisions by the file count at the end never see zero.
  if (argc < 3) return 2;
  const double seconds = std::atof(argv[1]);
  std::vector<const char*> paths(argv + 2, argv + argc);
  size_t files = 0, checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  // The clock is checked only after a full pass, so every file weighs the same and even 0 seconds
  // gives one pass. With 3 files, 0.4 s a pass and a limit of 1, three passes run: 9 files in 1.2
  // s, a rate of 7.5.
  do {
    for (const char* path : paths) {
      TagLib::FileRef ref(path, /*readAudioProperties=*/false);
      if (ref.isNull()) return 1;
      TagLib::Tag* tag = ref.tag();
      checksum += tag->title().size() + tag->artist().size() + tag->album().size() +
                  tag->genre().size() + tag->comment().size() + tag->year() + tag->track();
      // This size counts the album artist values, not characters; a missing key gives an empty
      // list and adds 0.
      checksum += ref.file()->properties()["ALBUMARTIST"].size();
      checksum += picture_bytes(ref.file());
      ++files;
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < seconds);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds are scaled to microseconds before the microsecond parts are added: 1 s and 500000 µs
  // make 1500000, or 500 per file over 3000 files.
  const double cpu_us = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  std::printf("{\"rate\": %.1f, \"maxRssKb\": %ld, \"cpuUs\": %.2f, \"checksum\": %zu}\n",
              static_cast<double>(files) / elapsed, usage.ru_maxrss,
              cpu_us / static_cast<double>(files), checksum);
  return 0;
}
