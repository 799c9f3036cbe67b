// A session on the Windows console: raw input while it runs, virtual-terminal
// output in code page 437, the console's settings back on every way out,
// keys as the key decoder takes them, and the control events in place of
// the signals. The keys are put into the console's input as the keyboard
// puts them. These tests need a console: scripts/test runs them under a
// terminal (Wine's console is then that terminal); without one they skip.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <vector>

#include "session/door.h"
#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;

struct ConsoleState {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  bool operator==(const ConsoleState&) const = default;
};

// A key as the keyboard puts it into the console's input: pressed, then
// released.
struct Typed {
  wchar_t ch;  // the character, 0 for none
  WORD virtualKey;
  WORD scanCode;
  WORD repeat = 1;
};

class ConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = ::GetStdHandle(STD_INPUT_HANDLE);
    out_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(in_, &mode) || !::GetConsoleMode(out_, &mode)) {
      GTEST_SKIP() << "no console: standard input and output are no console here";
    }
    // A known state to return to: line input with echo, code page 850.
    ::SetConsoleMode(in_, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    ::SetConsoleCP(850);
    ::SetConsoleOutputCP(850);
    ::FlushConsoleInputBuffer(in_);
    before_ = State();
  }

  ConsoleState State() const {
    ConsoleState state;
    ::GetConsoleMode(in_, &state.inputMode);
    ::GetConsoleMode(out_, &state.outputMode);
    state.inputCodePage = ::GetConsoleCP();
    state.outputCodePage = ::GetConsoleOutputCP();
    return state;
  }

  static DropInfo Caller() {
    DropInfo info;
    info.callerName = "Joe McCaller";
    info.ansiFlag = true;
    return info;
  }

  static SessionChannel Console(bool watchSignals) {
    SessionChannel channel;  // standard input and output
    channel.watchSignals = watchSignals;
    return channel;
  }

  void Type(const std::vector<Typed>& keys) {
    std::vector<INPUT_RECORD> records;
    for (const Typed& key : keys) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      event.bKeyDown = TRUE;
      event.wRepeatCount = key.repeat;
      event.wVirtualKeyCode = key.virtualKey;
      event.wVirtualScanCode = key.scanCode;
      event.uChar.UnicodeChar = key.ch;
      records.push_back(record);
      event.bKeyDown = FALSE;
      records.push_back(record);
    }
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
  }

  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  ConsoleState before_;
};

TEST_F(ConsoleSession, RawInputAndTerminalOutputWhileItRunsAndTheSettingsBackAfter) {
  {
    Door door;
    ASSERT_TRUE(door.StartSession(Caller(), Console(false)).ok());
    ConsoleState during = State();
    EXPECT_EQ(during.inputMode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT),
              0u);
    EXPECT_NE(during.outputMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_EQ(during.inputCodePage, 437u);
    EXPECT_EQ(during.outputCodePage, 437u);
    Type({{L'a', 'A', 0x1e}});
    EXPECT_EQ(door.WaitAnyKey(), 'a');
    door.Close();
    EXPECT_TRUE(State() == before_);
  }
  EXPECT_TRUE(State() == before_);
}

// What the keyboard types reaches the session as the bytes of a caller's
// terminal: characters in code page 437 (Ctrl-C too: a key like any other),
// ESC, and a key without a character as one cursor or function key.
TEST_F(ConsoleSession, KeysArriveAsATerminalSendsThem) {
  Door door;
  ASSERT_TRUE(door.StartSession(Caller(), Console(false)).ok());
  Type({{L'\u00e4', 'A', 0x28},  // a-umlaut: 0x84 in code page 437
        {L'\x03', 'C', 0x2e},    // Ctrl-C
        {0, VK_SHIFT, 0x2a},     // a modifier alone types nothing
        {0, VK_UP, 0x48},        // a cursor key
        {0, VK_F1, 0x3b},        // a function key
        {L'x', 'X', 0x2d, 2},    // a key held down: twice
        {L'\r', VK_RETURN, 0x1c}});
  EXPECT_EQ(door.WaitAnyKey(), '\x84');
  EXPECT_EQ(door.WaitAnyKey(), '\x03');
  EXPECT_EQ(door.WaitAnyKey(), '\x1b');  // the cursor key
  EXPECT_EQ(door.WaitForKey("x"), 'x');  // the function key never matches
  EXPECT_EQ(door.WaitAnyKey(), 'x');
  EXPECT_EQ(door.WaitForKey("\r"), '\r');
}

// A lone ESC typed on the console is an ESC key once its time is over,
// whether the console gives it with its character or (as Wine's does)
// without one.
TEST_F(ConsoleSession, EscapeAlone) {
  for (wchar_t ch : {L'\x1b', L'\0'}) {
    SCOPED_TRACE(static_cast<int>(ch));
    testing::FakeTime time;
    Door door(time);
    ASSERT_TRUE(door.StartSession(Caller(), Console(false)).ok());
    Type({{ch, VK_ESCAPE, 0x01}});
    EXPECT_EQ(door.WaitAnyKey(), '\x1b');
    EXPECT_EQ(time.Elapsed(), KeyDecoder::kEscapeTimeout);
  }
}

TEST_F(ConsoleSession, InactivityEndsTheSessionAndTheSettingsComeBack) {
  testing::FakeTime time;
  Door door(time);
  ASSERT_TRUE(door.StartSession(Caller(), Console(false)).ok());
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kInactivity);
  EXPECT_EQ(time.Elapsed(), 300s);
  door.Close();
  EXPECT_TRUE(State() == before_);
}

// A control event (Ctrl-C as a signal, Ctrl-Break, the window closed) ends
// the session as a lost line; the console has its settings back at once,
// before the session is handed back.
TEST_F(ConsoleSession, AControlEventEndsTheSessionWithTheSettingsBackAtOnce) {
  Door door;
  ASSERT_TRUE(door.StartSession(Caller(), Console(true)).ok());
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // Real time: the system hands the event to a thread of its own, which
  // nothing but time lets the test wait for.
  auto start = std::chrono::steady_clock::now();
  while (door.Serve() && std::chrono::steady_clock::now() - start < 2s) {
  }
  EXPECT_FALSE(door.Serve());
  EXPECT_TRUE(State() == before_);
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
  door.Close();
  EXPECT_TRUE(State() == before_);
}

// Before a session the console shows the local screen's output (the
// progress of MAINT, EXPORT) with virtual-terminal processing in code page
// 437; the program's end gives it back.
TEST_F(ConsoleSession, TheLocalScreenWhileTheProgramRuns) {
  {
    Door door;
    ConsoleState local = State();
    EXPECT_NE(local.outputMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_EQ(local.outputCodePage, 437u);
    EXPECT_EQ(local.inputMode, before_.inputMode);  // no keys are read before a session
    // The session takes the console over from the local screen and gives
    // back what was there before either.
    ASSERT_TRUE(door.StartSession(Caller(), Console(false)).ok());
    door.Close();
    EXPECT_TRUE(State() == before_);
  }
  EXPECT_TRUE(State() == before_);
}

}  // namespace
}  // namespace korvan::doorkit
