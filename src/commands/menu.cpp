// The help screen, the confirmation of a chosen key, the menu prompt and the
// keystroke processing that turns a key into a command packet.

#include <cstring>

#include "commands/keystrokes.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "console/key_wait.h"
#include "platform/screen.h"

int16_t num_replies = 1;

static constexpr int kMaxMenuRecords = 100;
static constexpr int kColumns = 3;
static constexpr int8_t kEsc = 27;
static constexpr int kLastCtrlKey = 26;  // Ctrl-Z

// Reports that a command provokes besides its own reply, each armed with 1.
struct COMPANION {
  uint16_t replycode;
  uint16_t companion;
};

static constexpr COMPANION companions[] = {
    {0x46, 0x4B},
    // Every position and velocity report that may carry the last fix.
    {0x57, 0x42},
    {0x57, 0x43},
    {0x57, 0x4A},
    {0x57, 0x56},
    {0x57, 0x83},
    {0x57, 0x84},
    {0x57, 0x117},
    {0x57, 0x118},
    {0x57, 0x120},
    {0x6D, 0x44},
    {0, 0},
};

// Light grey on blue, the attribute of the command window's ordinary text.
static void normal_text() { scr_textattr(static_cast<uint8_t>(text_color[1])); }

static bool is_ctrl_key(uint8_t key) { return key >= 1 && key <= kLastCtrlKey; }

// Walks `table` up to its end record, at most kMaxMenuRecords records: the
// number of records before the end goes to `*n`, the result is the index of
// the first record for `key` (-1 when none; a negative key matches nothing).
// A table that ran into the limit is reported on a new line.
static int scan_menu(const KB_CMD* table, int key, int* n) {
  int found = -1;
  int i = 0;
  for (; i < kMaxMenuRecords && table[i].cmdcode != 0; ++i) {
    if (found < 0 && key >= 0 && static_cast<uint8_t>(table[i].kbch) == key) found = i;
  }
  *n = i;
  if (i == kMaxMenuRecords && found < 0) {
    show_crlf();
    scr_puts("Menu too large or not terminated!");
  }
  return found;
}

static void print_cell(const KB_CMD& r) {
  const uint8_t key = static_cast<uint8_t>(r.kbch);
  const char* key_fmt = is_ctrl_key(key) ? " ^%c" : "  %c";
  const int shown = is_ctrl_key(key) ? key + 64 : key;
  if (r.cmdcode == kLocalCmd) {
    scr_highvideo();
    scr_printf(key_fmt, shown);
    scr_printf("  --  %s", r.cmdtext);
    normal_text();
  } else {
    scr_printf(key_fmt, shown);
    scr_printf(" 0x%2.2X %s", r.cmdcode, r.cmdtext);
  }
}

void display_cmds(int16_t code) {
  const KB_CMD* table;
  if (get_menu(code, &table) != 0) return;
  scr_highvideo();
  scr_puts("Keystroke Command List (Key Pkt-ID Description):");
  normal_text();
  scr_clreol();
  int n;
  scan_menu(table, -1, &n);
  const int rows = (n + 2) / kColumns;
  for (int i = 0; i < rows; ++i) {
    show_crlf();
    for (int j = 0; j < kColumns && j * rows + i < n; ++j) print_cell(table[j * rows + i]);
  }
  show_crlf();
}

void confirm_keystroke(int16_t code, KB_CMD* kb_cmd) {
  const uint8_t key = static_cast<uint8_t>(kb_cmd->kbch);
  const KB_CMD* table;
  int n = 0;
  const int found = get_menu(code, &table) == 0 ? scan_menu(table, key, &n) : -1;
  if (found >= 0) {
    scr_clreol();
    *kb_cmd = table[found];
    if (is_ctrl_key(key))
      scr_printf(" '^%c' 0x%2.2X %s", key + 64, kb_cmd->cmdcode, kb_cmd->cmdtext);
    else
      scr_printf(" ' %c' 0x%2.2X %s", key, kb_cmd->cmdcode, kb_cmd->cmdtext);
    if (kb_cmd->cmdtext[0] == '*') scr_puts("  (old form; newer command preferred)");
    show_crlf();
    return;
  }
  if ((key >= ' ' && key <= '~') || is_ctrl_key(key)) scr_puts("Keystroke Unknown");
  scr_clreol();
  kb_cmd->kbch = kEsc;
  kb_cmd->cmdcode = 0;
  kb_cmd->replycode = 0;
}

int menu_cmd_prompt(int16_t code, KB_CMD* kb_cmd) {
  start_menu_window();
  display_cmds(code);
  scr_highvideo();
  scr_puts("Enter Keystroke: ");
  normal_text();
  kb_cmd->kbch = static_cast<int8_t>(read_rpts_wait_for_kbhit());
  confirm_keystroke(code, kb_cmd);
  end_menu_window();
  return kb_cmd->kbch == kEsc;
}

void proc_kbd(ROWAPKT* pCmd, uint8_t kbch, int16_t* reply) {
  num_replies = 1;
  pCmd->code = 0;
  set_cmd_esc(0);

  KB_CMD kb_cmd = {};
  if (kbch == '=') {
    menu_cmd_prompt(kMenu8E, &kb_cmd);
  } else {
    kb_cmd.kbch = static_cast<int8_t>(kbch);
    confirm_keystroke(kMenuAll, &kb_cmd);
  }
  // A local command reaches here only when its key was not taken by the
  // dispatcher; it has no handler and sends nothing.
  if (kb_cmd.kbch == kEsc || kb_cmd.cmdfn == nullptr) return;

  kb_cmd.cmdfn(pCmd);
  if (cmd_esc()) {
    // Whatever a dialog built before it gave up is not sent.
    pCmd->code = 0;
    show_crlf();
    scr_puts("-- aborted --");
    return;
  }
  scr_clreol();
  const uint16_t rc = kb_cmd.replycode;
  if (rc == 0) return;
  reply[rc] = num_replies;
  if (num_replies == 0) return;
  for (const COMPANION* c = companions; c->replycode != 0; ++c) {
    if (c->replycode == rc) reply[c->companion] = 1;
  }
  if (rc > 0x100)
    scr_printf("...waiting for reply (0x8F-%X)\r", rc - 0x100);
  else
    scr_printf("...waiting for reply (0x%X)\r", rc);
}
