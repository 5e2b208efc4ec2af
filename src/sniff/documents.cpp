// Office documents: the binary formats are compound files told apart by
// their main stream, the Office Open XML and OpenDocument formats ZIP
// packages told apart by their parts and their "mimetype" entry.
#include "sniff/compound_file.h"
#include "sniff/signatures.h"
#include "sniff/zip_entries.h"

namespace tagsmith::sniff {

bool is_doc(Bytes data) noexcept {
  return compound_file_holds(data, OfficeApp::Word);
}

bool is_docx(Bytes data) noexcept {
  return open_xml_app(data) == OfficeApp::Word;
}

bool is_xls(Bytes data) noexcept {
  return compound_file_holds(data, OfficeApp::Excel);
}

bool is_xlsx(Bytes data) noexcept {
  return open_xml_app(data) == OfficeApp::Excel;
}

bool is_ppt(Bytes data) noexcept {
  return compound_file_holds(data, OfficeApp::PowerPoint);
}

bool is_pptx(Bytes data) noexcept {
  return open_xml_app(data) == OfficeApp::PowerPoint;
}

bool is_odt(Bytes data) noexcept {
  return leading_mimetype_is(data, "application/vnd.oasis.opendocument.text");
}

bool is_ods(Bytes data) noexcept {
  return leading_mimetype_is(data, "application/vnd.oasis.opendocument.spreadsheet");
}

bool is_odp(Bytes data) noexcept {
  return leading_mimetype_is(data, "application/vnd.oasis.opendocument.presentation");
}

}  // namespace tagsmith::sniff
