/*
 * Maps frame IDs between versions by searching two constant tables, one for each version step. A
 * caller that needs the ID3v2.4 name of an ID3v2.2 frame has to chain them: IPL gives IPLS in the
 * first and TIPL in the second. Decoding uses only the first step, through layout_id.
 */
#include "engine/id3v2/frame_ids.h"

#include <array>

namespace tagsmith::engine::id3v2 {
namespace {

// Both views point at string literals, so an ID taken from a table stays valid for the whole run
// of the program.
struct IdPair {
  std::string_view from;
  std::string_view to;
};

// The frames of ID3v2.2 and the ID3v2.3 frames that replaced them, plus the
// sort-order frames that iTunes writes in ID3v2.2 tags. CRM (encrypted meta
// frame) has no counterpart.
constexpr std::array kV22ToV23{
    IdPair{"BUF", "RBUF"},
    IdPair{"CNT", "PCNT"},
    IdPair{"COM", "COMM"},
    IdPair{"CRA", "AENC"},
    IdPair{"ETC", "ETCO"},
    IdPair{"EQU", "EQUA"},
    IdPair{"GEO", "GEOB"},
    IdPair{"IPL", "IPLS"},
    IdPair{"LNK", "LINK"},
    IdPair{"MCI", "MCDI"},
    IdPair{"MLL", "MLLT"},
    IdPair{"PIC", "APIC"},
    IdPair{"POP", "POPM"},
    IdPair{"REV", "RVRB"},
    IdPair{"RVA", "RVAD"},
    IdPair{"SLT", "SYLT"},
    IdPair{"STC", "SYTC"},
    IdPair{"TAL", "TALB"},
    IdPair{"TBP", "TBPM"},
    IdPair{"TCM", "TCOM"},
    IdPair{"TCO", "TCON"},
    IdPair{"TCR", "TCOP"},
    IdPair{"TDA", "TDAT"},
    IdPair{"TDY", "TDLY"},
    IdPair{"TEN", "TENC"},
    IdPair{"TFT", "TFLT"},
    IdPair{"TIM", "TIME"},
    IdPair{"TKE", "TKEY"},
    IdPair{"TLA", "TLAN"},
    IdPair{"TLE", "TLEN"},
    IdPair{"TMT", "TMED"},
    IdPair{"TOA", "TOPE"},
    IdPair{"TOF", "TOFN"},
    IdPair{"TOL", "TOLY"},
    IdPair{"TOR", "TORY"},
    IdPair{"TOT", "TOAL"},
    IdPair{"TP1", "TPE1"},
    IdPair{"TP2", "TPE2"},
    IdPair{"TP3", "TPE3"},
    IdPair{"TP4", "TPE4"},
    IdPair{"TPA", "TPOS"},
    IdPair{"TPB", "TPUB"},
    IdPair{"TRC", "TSRC"},
    IdPair{"TRD", "TRDA"},
    IdPair{"TRK", "TRCK"},
    IdPair{"TSI", "TSIZ"},
    IdPair{"TSS", "TSSE"},
    IdPair{"TT1", "TIT1"},
    IdPair{"TT2", "TIT2"},
    IdPair{"TT3", "TIT3"},
    IdPair{"TXT", "TEXT"},
    IdPair{"TXX", "TXXX"},
    IdPair{"TYE", "TYER"},
    IdPair{"UFI", "UFID"},
    IdPair{"ULT", "USLT"},
    IdPair{"WAF", "WOAF"},
    IdPair{"WAR", "WOAR"},
    IdPair{"WAS", "WOAS"},
    IdPair{"WCM", "WCOM"},
    IdPair{"WCP", "WCOP"},
    IdPair{"WPB", "WPUB"},
    IdPair{"WXX", "WXXX"},
    // iTunes extensions.
    IdPair{"TCP", "TCMP"},
    IdPair{"TST", "TSOT"},
    IdPair{"TSA", "TSOA"},
    IdPair{"TSP", "TSOP"},
    IdPair{"TS2", "TSO2"},
    IdPair{"TSC", "TSOC"},
};

// Only renames that leave the content untouched belong here. TYER is handled by v24_id_of itself,
// before it consults this table.
constexpr std::array kV23ToV24{IdPair{"TORY", "TDOR"}, IdPair{"IPLS", "TIPL"}};

// A linear search with exact, case-sensitive comparison. The first match wins, so a second pair
// with the same `from` would have no effect.
template <size_t N>
std::optional<std::string_view> look_up(const std::array<IdPair, N>& table,
                                        std::string_view id) noexcept {
  for (const IdPair& pair : table) {
    if (pair.from == id) return pair.to;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> v23_counterpart(std::string_view v22_id) noexcept {
  return look_up(kV22ToV23, v22_id);
}

std::string_view layout_id(std::string_view stored_id, uint8_t major) noexcept {
  if (major != 2) return stored_id;
  // An unknown ID3v2.2 ID is returned as it is, still a view of the caller's string. frame_kind
  // then judges it by its first letter, so an unlisted "TZZ" is decoded as text, although
  // is_written later refuses it for want of a counterpart.
  return v23_counterpart(stored_id).value_or(stored_id);
}

// No result means "not renamed", not "unknown": v24_id_of then keeps the ID it had.
std::optional<std::string_view> v24_rename(std::string_view v23_id) noexcept {
  return look_up(kV23ToV24, v23_id);
}

}  // namespace tagsmith::engine::id3v2
