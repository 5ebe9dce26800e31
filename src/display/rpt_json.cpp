#include "display/rpt_json.h"

#include "display/report_table.h"

// "0x8F": every report's object starts with its code, so it is put
// together rather than formatted.
static void json_code(JSON_LINE* out, const char* key, uint8_t code) {
  char hex[kPacketIdTextSize];
  packet_id_text(code, hex);
  json_str(out, key, hex);
}

void rpt_json(const ROWAPKT* rpt, JSON_LINE* out) {
  json_code(out, "id", rpt->code);
  if (rpt->code == 0x8F && rpt->len > 0) json_code(out, "sub", rpt->buf[0]);
  const RPT_KIND* kind = find_rpt_kind(rpt);
  RPT_RECORD rec;
  const char* error = nullptr;
  if (!kind) {
    // A 0x4A of neither of its lengths shows nothing in the window; here it
    // is what it is, a report of a bad length.
    error = rpt->code == 0x4A ? "bad length" : "not supported";
  } else if (kind->unpack(rpt, rec.bytes)) {
    error = "bad length";
  }
  if (error) {
    json_str(out, "error", error);
    json_int(out, "len", rpt->len);
    json_hex(out, "hex", rpt->buf, static_cast<size_t>(rpt->len));
    return;
  }
  json_str(out, "name", kind->name);
  json_object(out, "fields");
  kind->json(rec.bytes, out);
  json_close(out);
}
