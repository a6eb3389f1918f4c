// Console keys on POSIX systems: a terminal in non-canonical mode without
// echo, one byte per read.
#include "console_platform.h"

#include <cerrno>
#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace {

// startUnechoedKeys fills this, and stopUnechoedKeys or the signal handler restores it;
// settingsSaved tells whether it holds settings to restore.
termios savedSettings;
bool settingsSaved = false;

// Signals that end the process while a key is awaited; the terminal must
// not be left without echo.
const int RESTORING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// One saved action per signal, in the same order, so that stopUnechoedKeys can put each one back.
struct sigaction previousActions[sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]];

extern "C" void restoreTerminalAndDie(int signalNumber)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    // Restoring the default action and raising the signal again ends the process as the signal
    // would have.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

int readOneByte()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            return byte;
        }
        // A read interrupted by a signal is retried; end of input or any other error gives -1.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
}

} // namespace

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

void startUnechoedKeys()
{
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    // Handlers and the unechoed mode are set only after tcgetattr succeeded, so the handler always
    // has saved settings to restore.
    settingsSaved = true;
    struct sigaction action = {};
    action.sa_handler = restoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]; ++i) {
        sigaction(RESTORING_SIGNALS[i], &action, &previousActions[i]);
    }
    termios keys = savedSettings;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With VMIN 1 and VTIME 0, each read blocks until at least one byte arrives.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

void stopUnechoedKeys()
{
    if (!settingsSaved) {
        return;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    for (std::size_t i = 0; i < sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]; ++i) {
        sigaction(RESTORING_SIGNALS[i], &previousActions[i], nullptr);
    }
    settingsSaved = false;
}

int readTerminalKey()
{
    return readOneByte();
}

int readInputByte()
{
    return readOneByte();
}
