#pragma once

// Keys as the writer presses them: on an X server, through the XTest extension from a connection of its own
// beside the program's, so that each key leaves the server as a real key does and comes back on the program's
// own connection, through its event reader and its event loop. Where the program does not draw on an X server
// (the offscreen platform), the keys are handed to the window instead, and `throughServer()` says so.

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zoduze::bench {

class XTestKeyboard {
public:
    XTestKeyboard()
    {
        if (QGuiApplication::platformName() != QLatin1StringView("xcb")) return;
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_query_extension_reply_t* extension = xcb_connection_has_error(m_connection)
            ? nullptr
            : xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!extension || !extension->present) {
            close();
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_firstKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping) {
            close();
            return;
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        m_symbolsPerCode = mapping->keysyms_per_keycode;
        m_symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
    }
    ~XTestKeyboard() { close(); }
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool throughServer() const { return m_connection != nullptr; }

    // Gives the keyboard to `window` as a window manager would, and puts the pointer inside it.
    void focus(QWindow* window)
    {
        window->requestActivate();
        if (!m_connection) return;
        const auto id = xcb_window_t(window->winId());
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
        xcb_warp_pointer(m_connection, XCB_NONE, id, 0, 0, 0, 0, 20, 20);
        xcb_flush(m_connection);
    }

    // Presses and releases the key that types `character` (a lower-case letter, a digit, a space or
    // punctuation on the unshifted keyboard) or the named key.
    void type(QWindow* window, char character) { press(window, xcb_keysym_t(uint8_t(character)), character, {}); }
    void press(QWindow* window, Qt::Key key) { press(window, keysymOf(key), 0, key); }

private:
    static xcb_keysym_t keysymOf(Qt::Key key)
    {
        switch (key) {
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_PageDown: return 0xff56;
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Down: return 0xff54;
        default: return 0;
        }
    }

    void press(QWindow* window, xcb_keysym_t symbol, char character, Qt::Key key)
    {
        const xcb_keycode_t code = keycodeOf(symbol);
        if (!m_connection || code == 0) {
            if (character != 0) QTest::keyClick(window, character);
            else QTest::keyClick(window, key);
            return;
        }
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    // The key whose first (unshifted) symbol is `symbol`, or 0.
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) const
    {
        if (symbol == 0 || m_symbolsPerCode == 0) return 0;
        for (std::size_t index = 0; index < m_symbols.size(); index += m_symbolsPerCode)
            if (m_symbols[index] == symbol) return xcb_keycode_t(m_firstKeycode + index / m_symbolsPerCode);
        return 0;
    }

    void close()
    {
        if (m_connection) xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_keycode_t m_firstKeycode = 0;
    std::size_t m_symbolsPerCode = 0;
    std::vector<xcb_keysym_t> m_symbols;
};

}  // namespace zoduze::bench
