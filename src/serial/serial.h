#pragma once
// The serial line to the receiver: one port open at a time, every received
// byte collected in a ring buffer by a background reader, bytes sent one at
// a time with a bounded wait. No received byte is dropped: while the ring is
// full the reader takes nothing from the device, so the bytes wait in the
// kernel (and a pseudo-terminal's writer waits).

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The serial port and its settings as codes.
struct PORT_DEF {
  int16_t port;         // 1 or 2; 0 is refused by initsio
  int16_t baud_code;    // speed: baud_speed(baud_code)
  int16_t databits;     // data bits minus 5: 0..3
  int16_t stopbits;     // stop bits minus 1: 0 or 1
  int16_t parity_code;  // 0 none, 8 odd, 24 even
};

// Speed in baud by baud code. Codes 0..9 are 75 << code (75..38400); the
// faster rates of today's receivers and adapters follow in 10..12.
constexpr long kBaudSpeeds[] = {75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr int kBaudCodes = static_cast<int>(sizeof kBaudSpeeds / sizeof kBaudSpeeds[0]);

// The speed in baud of baud code `code`, or 0 for a code that names none.
long baud_speed(int code);

// PORT_DEF parity codes of none, odd and even, in the order the receiver's
// port settings and the dialogs number them.
constexpr int16_t kParityCodes[3] = {0, 8, 24};

// Ring storage, every byte usable: at 38400 baud, the fastest speed the
// dialogs set, the main flow may fall 17 seconds behind (at 115200 set by
// the command line, nearly 6). A power of two.
constexpr int kSiobufSize = 65536;
constexpr int kDevicePathSize = 256;    // longest device path plus its NUL
constexpr int kPutCharTimeoutMs = 100;  // how long put_char waits for the device
constexpr int kDeviceErrorSize = 512;   // a device's one-line reason for a failed open
constexpr int kReopenIntervalMs = 500;  // between two attempts to open a lost device again

// Why the port could not be set up, in the words the user is told.
struct SIO_ERROR {
  char message[96];               // "Serial Port setup error: RS232 not found.", or "" when the detail says it all
  char detail[kDeviceErrorSize];  // the device's reason naming it, or ""
};

// Opens and configures the port of `pdef` with its settings, after closing
// any open one; the ring buffer starts empty. True when the port is open, and
// also for new settings of the device already in use that cannot be opened
// just now, which leave it lost and waited for (serial_device_lost). False on
// a bad definition or a device that cannot be opened, locked or configured,
// with the reason in *error when `error` is not null; nothing is open then.
bool initsio(PORT_DEF* pdef, SIO_ERROR* error = nullptr);

// Writes the lines of a failed set-up to `out`: the message, if any, then,
// when the device gave a reason, "PROGRAM: DETAIL".
void sio_error_print(const SIO_ERROR* error, const char* program, FILE* out);

// Takes the oldest received byte (0..255) from the ring buffer; -1 when it
// is empty or `port` is greater than 2. Never waits.
int get_char(int port);

// Nonzero while received bytes wait in the ring buffer.
int serial_bytes_waiting();

// Sends `x` on the open port; 0 when the device took it, -1 when `port` is
// not 1 or 2, nothing is open, the device was lost or it did not take the
// byte within kPutCharTimeoutMs.
int put_char(int port, uint8_t x);

// Stops the reader, gives the device its old settings back and closes it;
// harmless when nothing is open.
void closeserial();

// Hands every received byte not yet taken to `take`, oldest first: what the
// ring holds, then what the open device has ready now (SERIAL_DEVICE's
// read_ready), up to kDrainMax bytes from the device. The device delivers
// nothing more afterwards; closeserial is what follows.
void serial_drain(void (*take)(const uint8_t* bytes, size_t n));

// A writer that goes on sending would keep a drain going; what a device's
// kernel buffers can hold at once is far less than this.
constexpr size_t kDrainMax = size_t{16} << 20;

// Sets the device that the next initsio opens for either port; nullptr or
// "" goes back to the defaults. Returns 0, or -1 (setting unchanged) for a
// path of kDevicePathSize characters or more.
int serial_set_device(const char* path);

// The device path that initsio would open for `port`; "" for a port other
// than 1 or 2.
const char* serial_device_path(int port);

// A descriptor that becomes readable when received bytes (or the loss of the
// device) wait for the main flow; -1 while nothing is open.
int serial_wake_fd();

// Drains the wake-up descriptor; called before the ring is checked one last
// time and the caller blocks on the descriptor.
void serial_clear_wake();

// Nonzero while the open device is gone (adapter pulled, the other end of a
// pseudo-terminal closed): the driver has closed it and tries to open it
// again, with the settings of the latest initsio, every half second, until
// it is back or closeserial is called. 0 again once it is back, and after
// closeserial or an initsio that opened it.
int serial_device_lost();

// Sets the time between two attempts to open a lost device again,
// kReopenIntervalMs until set; a test of the reopening sets a short one
// rather than wait it out.
void serial_set_reopen_interval(int ms);

// How many times the open device went away, and came back, since the
// program started; the main flow tells each change once.
uint32_t serial_loss_count();
uint32_t serial_back_count();

// Nonzero while a device is open and has not gone away.
int serial_connected();

// What a serial device provides to the driver. `open` starts whatever
// delivers received bytes through serial_receive.
struct SERIAL_DEVICE {
  // Opens and configures `path` with the settings of `pdef`, discarding any
  // input that waited before; 0, or -1 with a one-line reason naming the
  // device in `err`. Called again by the driver to reopen a lost device.
  int (*open)(const char* path, const PORT_DEF* pdef, char* err, size_t errlen);
  // Sends one byte, waiting at most `timeout_ms`; 0 sent, -1 not.
  int (*write_byte)(uint8_t x, int timeout_ms);
  // Stops delivering bytes and releases the device.
  void (*close)();
  // Optional: fills `buf` (`n` bytes) with what the status line shows in
  // place of the device path and its line settings ("tcp HOST:PORT",
  // "replay FILE 37 %") and returns 0; null, or another result, shows the
  // path and the settings of the port.
  int (*describe)(char* buf, size_t n);
  // Optional: the one line a command gets instead of being sent, for a
  // device that never takes bytes ("-- replay: not sent --"); null for a
  // device that does.
  const char* not_sent;
  // Optional: stops delivering bytes through serial_receive (for good; close
  // follows) and reads what the device has ready now into `buf` (`n` bytes)
  // without waiting; the count, 0 once nothing more is ready.
  int (*read_ready)(uint8_t* buf, int n);
};

// Sets the name the status line shows for the device ("simulated
// receiver"); the caller keeps the text. serial_set_device forgets it.
void serial_set_device_label(const char* label);

// The name shown for the device of `port`: the label when one is set,
// otherwise the path.
const char* serial_device_label(int port);

// Fills `buf` with the open device's own description (SERIAL_DEVICE's
// describe) and returns 0; -1 when nothing is open or the device has none.
int serial_describe(char* buf, size_t n);

// The line a command gets instead of being sent when the open device never
// takes bytes (its `not_sent`); null when it does or nothing is open.
const char* serial_not_sent_text();

// Records that the open device has delivered all it ever will and stays
// open (a replayed log at its end); the main flow is woken and shows
// `notice`, a text the caller keeps, once in the report window.
void serial_device_ended(const char* notice);

// The notice of a device that ended, handed out once: null when there is
// none or it was taken already. closeserial and initsio forget it.
const char* serial_take_end_notice();

// Bytes that arrived from the device since the program started, those the
// full ring dropped included; read by the main flow to tell a silent line.
uint32_t serial_rx_count();

// Selects the device used by the next initsio; nullptr lets the path decide:
// tcp_device() (serial/tcp_device.h) for "tcp:HOST:PORT", else tty_device().
void serial_use_device(const SERIAL_DEVICE* dev);

// The terminal device: a serial port, a USB adapter or a pseudo-terminal.
const SERIAL_DEVICE* tty_device();

// How many bytes serial_receive can take now; 0 while the ring is full.
int serial_receive_room();

// Appends up to `n` received bytes to the ring buffer, as many as there is
// room for, and wakes the main flow; returns how many it took. Called by one
// producer at a time, which takes no more from its device than there is room.
int serial_receive(const uint8_t* bytes, int n);

// Bytes the hardware lost or damaged since the port was opened, as the
// kernel's driver counts them; only real UARTs count.
struct SERIAL_LOSSES {
  uint32_t overrun;  // lost: the UART's or the kernel's buffer was full
  uint32_t framing;  // received with a framing error
  uint32_t parity;   // received with a parity error
};

// A device's reader reports the counts of its line; the main flow is woken
// when they changed.
void serial_count_losses(const SERIAL_LOSSES& counts);

// The counts reported since the port was opened; all 0 for a device that
// does not count.
SERIAL_LOSSES serial_losses();

// Blocks a device's reader while the ring is full: returns 1 once there is
// room, 0 as soon as `stop_fd` is readable (the reader is to end).
int serial_wait_for_room(int stop_fd);

// Records that the open device has gone away and wakes the main flow; the
// driver then closes the device and waits for it to come back. A device's
// reader calls it once before it ends, and must not wait for anything the
// main flow holds meanwhile.
void serial_device_gone();
