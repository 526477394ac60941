// Copying from a box attached in-process: texts of the code page come out as
// the platform's own edit control copies them, also in a double-byte code
// page; memory running out or a format the platform will not register leaves
// the clipboard alone; a copy that fails at any step leaves the clipboard without
// the pass phrase or with it and all three marks, and frees what it made; only
// characters the box handed out and selected are copied, and only Ctrl+Insert
// among the keys copies; attaching twice leaves one working box, a box that is
// gone or refused is not attached and takes no room, a window never attached
// answers nothing but its copies, and boxes with different previous
// procedures each keep their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/passphrase_box_copy.h"
#include "runtime/system_memory.h"
#include "tests/app/clipboard_reading.h"
#include "tests/support/import_patch.h"

using namespace vornelle;
using namespace vornelle_test;

namespace {

const char BEFORE[] = "on the clipboard before the copy";

char* failing_allocate(uint32_t) { return 0; }

class PassphraseBoxCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 500, 100,
                                  NULL, NULL, GetModuleHandleA(NULL), NULL);
        ASSERT_NE(parent_, (HWND)0);
        box_ = make_edit();
        plain_ = make_edit();
        attach_private_copy(box_);
        ASSERT_TRUE(put_clipboard_text(BEFORE));
    }

    void TearDown() override {
        systemAllocator = platform_system_allocate;
        DestroyWindow(parent_);
    }

    // An ANSI edit control styled as the dialog's read-only box.
    HWND make_edit() {
        return CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", 0x50810800, 10, 10, 460, 22, parent_,
                               NULL, GetModuleHandleA(NULL), NULL);
    }

    // The clipboard after text is set in edit, selected from..to and copied.
    ClipboardContent copy_from(HWND edit, const std::string& text, int from, int to) {
        SetWindowTextA(edit, text.c_str());
        SendMessageA(edit, EM_SETSEL, from, to);
        put_clipboard_text(BEFORE);
        SendMessageA(edit, WM_COPY, 0, 0);
        return read_clipboard();
    }

    HWND parent_ = 0;
    HWND box_ = 0;
    HWND plain_ = 0;
};

struct TextCase {
    const char* what;
    const char* text;  // in the code page, as the program hands texts to the box
    int from, to;
};

const TextCase TEXTS[] = {
    {"a pass phrase", "Zq8X0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX2yZ3aB4cD5eF6gH7iJ8kL9m", 0, -1},
    {"letters beyond ASCII", "Gr\xFC\xDF" "e aus K\xF6ln \xA9 \x80", 0, -1},
    {"a part with letters beyond ASCII", "Gr\xFC\xDF" "e aus K\xF6ln", 2, 9},
    {"one character", "x", 0, 1},
};

TEST_F(PassphraseBoxCopyTest, TextComesOutAsThePlainEditControlCopiesIt) {
    for (const TextCase& text : TEXTS) {
        SCOPED_TRACE(text.what);
        ClipboardContent plain = copy_from(plain_, text.text, text.from, text.to);
        ClipboardContent copied = copy_from(box_, text.text, text.from, text.to);
        ASSERT_NE(plain.unicodeText, L"") << "the plain edit control did not copy";
        EXPECT_EQ(copied.unicodeText, plain.unicodeText);
        EXPECT_EQ(copied.text, plain.text);
        for (const char* name : PRIVACY_FORMATS) EXPECT_NE(copied.find(name), nullptr) << name;
    }
}

TEST_F(PassphraseBoxCopyTest, RunningOutOfMemoryLeavesTheClipboardAlone) {
    SetWindowTextA(box_, "Zq8X0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX2yZ3aB4cD5eF6gH7iJ8kL9m");
    SendMessageA(box_, EM_SETSEL, 0, -1);
    systemAllocator = failing_allocate;
    EXPECT_FALSE(copy_selection_privately(box_));
    SendMessageA(box_, WM_COPY, 0, 0);
    ClipboardContent content = read_clipboard();
    EXPECT_EQ(narrow(content.unicodeText), BEFORE);
    EXPECT_EQ(content.find(PRIVACY_FORMATS[0]), nullptr);

    systemAllocator = platform_system_allocate;
    EXPECT_TRUE(copy_selection_privately(box_));
    EXPECT_EQ(read_clipboard().text,
              "Zq8X0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX2yZ3aB4cD5eF6gH7iJ8kL9m");
}

// A second attach, or one of a null box, must not make the box call itself
// (it would then never answer, and run out of stack).
TEST_F(PassphraseBoxCopyTest, AttachingAgainLeavesOneWorkingBox) {
    ASSERT_EQ((WNDPROC)GetWindowLongPtrA(box_, GWLP_WNDPROC), (WNDPROC)private_copy_proc);
    EXPECT_TRUE(attach_private_copy(box_));
    EXPECT_FALSE(attach_private_copy(0));
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(box_, GWLP_WNDPROC), (WNDPROC)private_copy_proc);

    ClipboardContent content = copy_from(box_, "still copies", 0, -1);
    EXPECT_EQ(content.text, "still copies");
    EXPECT_NE(content.find(PRIVACY_FORMATS[1]), nullptr);
    char text[32] = {};
    GetWindowTextA(box_, text, sizeof text);
    EXPECT_STREQ(text, "still copies");
}

// A window that is gone has no procedure to stand in front of: it is not
// attached, and the box attached before it goes on copying privately.
TEST_F(PassphraseBoxCopyTest, AWindowThatIsGoneIsNotAttached) {
    HWND gone = make_edit();
    ASSERT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(attach_private_copy(gone));
    EXPECT_NE(copy_from(box_, "still private", 0, -1).find(PRIVACY_FORMATS[0]), nullptr);
}

// SetWindowLongPtrA as a platform that refuses it answers (the 32-bit
// headers spell it SetWindowLongA).
#if defined(_WIN64)
const char SET_WINDOW_LONG_IMPORT[] = "SetWindowLongPtrA";
#else
const char SET_WINDOW_LONG_IMPORT[] = "SetWindowLongA";
#endif
LONG_PTR WINAPI refusing_set_window_long(HWND, int, LONG_PTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

// The platform refuses a new procedure only for a window this process may not
// subclass (one of another process, or of one above it), which the box never
// is, so the refusal is injected into the program's own import. The refused box is left as it was
// and takes no room: attached again once the platform agrees, it copies privately, and the room
// left for other boxes is as before.
TEST_F(PassphraseBoxCopyTest, ABoxThePlatformWillNotSubclassTakesNoRoom) {
    HWND refused = make_edit();
    WNDPROC editProcedure = (WNDPROC)GetWindowLongPtrA(refused, GWLP_WNDPROC);
    {
        ScopedImportPatch patch("user32.dll", SET_WINDOW_LONG_IMPORT,
                                (void*)refusing_set_window_long);
        ASSERT_NE(patch.original, nullptr);
        EXPECT_FALSE(attach_private_copy(refused));
    }
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(refused, GWLP_WNDPROC), editProcedure);
    ClipboardContent plain = copy_from(refused, "copied plainly", 0, -1);
    EXPECT_EQ(plain.text, "copied plainly");
    EXPECT_EQ(plain.find(PRIVACY_FORMATS[0]), nullptr);

    EXPECT_TRUE(attach_private_copy(refused));
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(refused, GWLP_WNDPROC), (WNDPROC)private_copy_proc);
    EXPECT_NE(copy_from(refused, "copied privately", 0, -1).find(PRIVACY_FORMATS[0]), nullptr);
    // box_ and the refused box hold two places; every other one is free.
    int attached = 0;
    while (attached < PRIVATE_COPY_BOX_MAX && attach_private_copy(make_edit())) ++attached;
    EXPECT_EQ(attached, PRIVATE_COPY_BOX_MAX - 2);
}

// A window that reaches the procedure without ever having been attached has
// no procedure behind it: its copies are still private, a cut keeps its text,
// and every other message is answered 0 without reaching the window.
TEST_F(PassphraseBoxCopyTest, AWindowNeverAttachedStillCopiesPrivatelyAndNothingElse) {
    SetWindowTextA(plain_, "never attached");
    SendMessageA(plain_, EM_SETSEL, 0, -1);
    for (UINT message : {(UINT)WM_COPY, (UINT)WM_CUT}) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(put_clipboard_text(BEFORE));
        EXPECT_EQ(private_copy_proc(plain_, message, 0, 0), 0);
        ClipboardContent content = read_clipboard();
        EXPECT_EQ(content.text, "never attached");
        EXPECT_NE(content.find(PRIVACY_FORMATS[0]), nullptr);
    }
    EXPECT_EQ(private_copy_proc(plain_, WM_SETTEXT, 0, (LPARAM) "changed"), 0);
    EXPECT_EQ(private_copy_proc(plain_, WM_GETTEXTLENGTH, 0, 0), 0);
    char text[32] = {};
    GetWindowTextA(plain_, text, sizeof text);
    EXPECT_STREQ(text, "never attached");
}

// A box of the test's own whose answers need not agree: the selection it
// reports, the length it reports, and the text it hands out (which may have
// become shorter in between).
DWORD boxStart, boxEnd, boxLength;
std::wstring boxText;
LRESULT CALLBACK disagreeing_box(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL:
        if (wParam) *(DWORD*)wParam = boxStart;
        if (lParam) *(DWORD*)lParam = boxEnd;
        return MAKELRESULT(boxStart, boxEnd);
    case WM_GETTEXTLENGTH: return boxLength;
    case WM_GETTEXT: {
        if (wParam == 0) return 0;
        size_t count = boxText.size() < wParam - 1 ? boxText.size() : wParam - 1;
        wmemcpy((WCHAR*)lParam, boxText.c_str(), count);
        ((WCHAR*)lParam)[count] = 0;
        return count;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

struct DisagreeingCase {
    const char* what;
    const wchar_t* text;
    DWORD length;
    DWORD start, end;
    const wchar_t* copied;  // null: nothing is copied
};

const DisagreeingCase DISAGREEING[] = {
    {"a selection inside the text", L"abcdef", 6, 1, 4, L"bcd"},
    {"an empty selection", L"abcdef", 6, 3, 3, nullptr},
    {"a selection beyond the text", L"abcdef", 6, 7, 9, nullptr},
    {"a selection from the text's end", L"abcdef", 6, 6, 8, nullptr},
    {"a text shorter than its length, the selection the whole", L"abc", 6, 0, 6, L"abc"},
    {"a text that ends inside the selection", L"abcd", 6, 2, 6, L"cd"},
    {"a text that ends before the selection", L"abc", 6, 4, 6, nullptr},
    {"a text that ends where the selection starts", L"abc", 6, 3, 5, nullptr},
};

// Whatever the box reports, the copy takes only characters it handed out and
// that lie in the selection; with none, the clipboard is left alone.
TEST_F(PassphraseBoxCopyTest, OnlyCharactersTheBoxHandedOutAreCopied) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = disagreeing_box;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = L"VornelleDisagreeingBox";
    RegisterClassW(&windowClass);
    HWND box = CreateWindowExW(0, L"VornelleDisagreeingBox", L"", WS_CHILD, 0, 0, 10, 10, parent_,
                               NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(box, (HWND)0);
    for (const DisagreeingCase& c : DISAGREEING) {
        SCOPED_TRACE(c.what);
        boxText = c.text;
        boxLength = c.length;
        boxStart = c.start;
        boxEnd = c.end;
        ASSERT_TRUE(put_clipboard_text(BEFORE));
        DWORD sequence = GetClipboardSequenceNumber();
        EXPECT_EQ(copy_selection_privately(box), c.copied != nullptr);
        ClipboardContent content = read_clipboard();
        if (c.copied) {
            EXPECT_EQ(content.unicodeText, c.copied);
            EXPECT_NE(content.find(PRIVACY_FORMATS[2]), nullptr);
        } else {
            EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was changed";
            EXPECT_EQ(narrow(content.unicodeText), BEFORE);
        }
    }
}

// Two boxes, each already subclassed by a procedure of its own that answers
// WHO_ARE_YOU with its letter and passes everything else to the edit control.
const UINT WHO_ARE_YOU = WM_APP + 1;
WNDPROC editProc;
LRESULT CALLBACK first_owner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WHO_ARE_YOU) return 'A';
    return CallWindowProcA(editProc, window, message, wParam, lParam);
}
LRESULT CALLBACK second_owner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WHO_ARE_YOU) return 'B';
    return CallWindowProcA(editProc, window, message, wParam, lParam);
}

TEST_F(PassphraseBoxCopyTest, EachBoxKeepsItsOwnPreviousProcedure) {
    struct Box {
        HWND window;
        WNDPROC owner;
        LRESULT letter;
        const char* text;
    } boxes[] = {{make_edit(), first_owner, 'A', "first box"},
                 {make_edit(), second_owner, 'B', "second box"}};
    for (Box& box : boxes) {
        editProc = (WNDPROC)SetWindowLongPtrA(box.window, GWLP_WNDPROC, (LONG_PTR)box.owner);
        ASSERT_TRUE(attach_private_copy(box.window));
    }
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.text);
        EXPECT_EQ(SendMessageA(box.window, WHO_ARE_YOU, 0, 0), box.letter);
        ClipboardContent content = copy_from(box.window, box.text, 0, -1);
        EXPECT_EQ(content.text, box.text);
        EXPECT_NE(content.find(PRIVACY_FORMATS[0]), nullptr);
    }
    // Gone with its window: the first box's end leaves the second working.
    DestroyWindow(boxes[0].window);
    EXPECT_EQ(SendMessageA(boxes[1].window, WHO_ARE_YOU, 0, 0), 'B');
    EXPECT_EQ(copy_from(boxes[1].window, "after the first", 0, -1).text, "after the first");
}

// The program keeps room for eight boxes. Boxes beyond them are left as they
// are, and copy as plain edit controls; a box that goes makes room for the next.
TEST_F(PassphraseBoxCopyTest, ABoxBeyondTheRoomIsLeftAsItIs) {
    std::vector<HWND> attached;
    HWND beyond = 0;
    for (int i = 0; i < 16 && !beyond; ++i) {
        HWND box = make_edit();
        if (attach_private_copy(box)) {
            attached.push_back(box);
        } else {
            beyond = box;
        }
    }
    ASSERT_NE(beyond, (HWND)0) << "no box was ever refused";
    // The fixture's box holds the first of the eight places.
    EXPECT_EQ(attached.size(), (size_t)7);
    EXPECT_NE((WNDPROC)GetWindowLongPtrA(beyond, GWLP_WNDPROC), (WNDPROC)private_copy_proc);
    ClipboardContent plain = copy_from(beyond, "copied plainly", 0, -1);
    EXPECT_EQ(plain.text, "copied plainly");
    EXPECT_EQ(plain.find(PRIVACY_FORMATS[0]), nullptr);
    for (HWND box : attached) {
        EXPECT_NE(copy_from(box, "copied privately", 0, -1).find(PRIVACY_FORMATS[0]), nullptr);
    }

    DestroyWindow(attached.back());
    HWND next = make_edit();
    EXPECT_TRUE(attach_private_copy(next));
    EXPECT_NE(copy_from(next, "copied privately", 0, -1).find(PRIVACY_FORMATS[0]), nullptr);
}

// Another process can write any property of any window. Whatever properties
// an attached box carries, a procedure written into them is never called, and
// the box goes on copying and answering as an edit control to its end.
int strangerCalls;
LRESULT CALLBACK stranger_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++strangerCalls;
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK collect_property(HWND, LPSTR name, HANDLE, ULONG_PTR names) {
    ((std::vector<std::string>*)names)
        ->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : name);
    return TRUE;
}

TEST_F(PassphraseBoxCopyTest, AProcedureWrittenIntoTheBoxsPropertiesIsNeverCalled) {
    std::vector<std::string> names;
    EnumPropsExA(box_, collect_property, (LPARAM)&names);
    names.push_back("Stranger");  // one the box did not have
    for (const std::string& name : names) {
        LPCSTR key = name[0] == '#' ? MAKEINTATOM(std::stoul(name.substr(1))) : name.c_str();
        ASSERT_TRUE(SetPropA(box_, key, (HANDLE)stranger_procedure)) << name;
    }
    strangerCalls = 0;

    ClipboardContent content = copy_from(box_, "copied as before", 0, -1);
    EXPECT_EQ(content.text, "copied as before");
    EXPECT_NE(content.find(PRIVACY_FORMATS[0]), nullptr);
    EXPECT_EQ(SendMessageA(box_, WM_GETTEXTLENGTH, 0, 0), 16);
    EXPECT_EQ(SendMessageA(box_, EM_GETLIMITTEXT, 0, 0),
              SendMessageA(plain_, EM_GETLIMITTEXT, 0, 0))
        << "not answered as an edit control";
    DestroyWindow(box_);
    EXPECT_EQ(strangerCalls, 0) << "the box called a procedure from its properties";
}

// RegisterClipboardFormatA as the platform answers it, except that the name
// refusedFormat is refused.
const char* refusedFormat;
UINT(WINAPI* platformRegister)(LPCSTR);
UINT WINAPI refusing_register(LPCSTR name) {
    if (refusedFormat && strcmp(name, refusedFormat) == 0) return 0;
    return platformRegister(name);
}

// The platform gives no way to make a registration fail, so a refusal is
// injected into the program's own import of it.
TEST_F(PassphraseBoxCopyTest, AFormatThePlatformWillNotRegisterLeavesTheClipboardAlone) {
    SetWindowTextA(box_, "Zq8X0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX2yZ3aB4cD5eF6gH7iJ8kL9m");
    SendMessageA(box_, EM_SETSEL, 0, -1);
    for (const char* name : PRIVACY_FORMATS) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(put_clipboard_text(BEFORE));
        DWORD sequence = GetClipboardSequenceNumber();
        {
            ScopedImportPatch patch("user32.dll", "RegisterClipboardFormatA",
                                    (void*)refusing_register);
            ASSERT_NE(patch.original, nullptr);
            platformRegister = (UINT(WINAPI*)(LPCSTR))patch.original;
            refusedFormat = name;
            EXPECT_FALSE(copy_selection_privately(box_));
        }
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was emptied";
        EXPECT_EQ(narrow(read_clipboard().unicodeText), BEFORE);
    }
}

const char PHRASE[] = "Zq8X0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX2yZ3aB4cD5eF6gH7iJ8kL9m";

// What a failed copy may leave: no piece of the pass phrase (eight characters of
// it in a row, as 8-bit or UTF-16 text, in any format), or the pass phrase with
// every mark, each holding the DWORD 0.
::testing::AssertionResult phrase_only_with_marks(const ClipboardContent& content) {
    if (!content.opened) return ::testing::AssertionFailure() << "the clipboard cannot be read";
    const std::string phrase = PHRASE;
    bool holdsPiece = false;
    for (const ClipboardFormat& format : content.formats) {
        std::string bytes(format.bytes.begin(), format.bytes.end());
        for (size_t at = 0; at + 8 <= phrase.size() && !holdsPiece; ++at) {
            std::string piece = phrase.substr(at, 8), wide;
            for (char c : piece) wide += std::string{c, 0};
            holdsPiece =
                bytes.find(piece) != std::string::npos || bytes.find(wide) != std::string::npos;
        }
    }
    if (!holdsPiece) return ::testing::AssertionSuccess();
    for (const char* name : PRIVACY_FORMATS) {
        const ClipboardFormat* mark = content.find(name);
        if (!mark)
            return ::testing::AssertionFailure() << "the pass phrase without the mark " << name;
        if (mark->bytes.size() < sizeof(DWORD) || *(const DWORD*)mark->bytes.data() != 0)
            return ::testing::AssertionFailure()
                   << "the pass phrase with the mark " << name << " not holding the DWORD 0";
    }
    return ::testing::AssertionSuccess();
}

// Another window, on a thread of its own, holding the clipboard open as any
// other program may: until the holder goes.
struct ClipboardHolder {
    HANDLE opened = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    bool held = false;
    HANDLE thread = CreateThread(NULL, 0, hold, this, 0, NULL);

    static DWORD WINAPI hold(void* self) {
        ClipboardHolder* holder = (ClipboardHolder*)self;
        HWND window = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, NULL, NULL,
                                      GetModuleHandleA(NULL), NULL);
        holder->held = open_clipboard(window);
        SetEvent(holder->opened);
        WaitForSingleObject(holder->release, 30000);
        if (holder->held) CloseClipboard();
        DestroyWindow(window);
        return 0;
    }
    bool wait_held() { return WaitForSingleObject(opened, 10000) == WAIT_OBJECT_0 && held; }
    ~ClipboardHolder() {
        SetEvent(release);
        WaitForSingleObject(thread, 30000);
        CloseHandle(thread);
        CloseHandle(opened);
        CloseHandle(release);
    }
};

TEST_F(PassphraseBoxCopyTest, AClipboardHeldOpenElsewhereIsLeftAsItWas) {
    SetWindowTextA(box_, PHRASE);
    SendMessageA(box_, EM_SETSEL, 0, -1);
    DWORD sequence = GetClipboardSequenceNumber();
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.wait_held()) << "the other window could not open the clipboard";
        EXPECT_FALSE(copy_selection_privately(box_));
        SendMessageA(box_, WM_COPY, 0, 0);
    }
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was changed";
    ClipboardContent content = read_clipboard();
    EXPECT_EQ(narrow(content.unicodeText), BEFORE);
    EXPECT_TRUE(phrase_only_with_marks(content));
    // Once the other window lets it go, the same copy goes through.
    EXPECT_TRUE(copy_selection_privately(box_));
    EXPECT_EQ(read_clipboard().text, PHRASE);
}

// A read-only box answers WM_CUT by copying: the cut copies privately, with
// every mark, and the box keeps its text.
TEST_F(PassphraseBoxCopyTest, ACutCopiesWithTheMarksAndTheBoxKeepsItsText) {
    SetWindowTextA(box_, PHRASE);
    SendMessageA(box_, EM_SETSEL, 0, -1);
    SendMessageA(box_, WM_CUT, 0, 0);
    ClipboardContent content = read_clipboard();
    EXPECT_EQ(content.text, PHRASE);
    for (const char* name : PRIVACY_FORMATS) {
        const ClipboardFormat* mark = content.find(name);
        ASSERT_NE(mark, nullptr) << name;
        ASSERT_GE(mark->bytes.size(), sizeof(DWORD)) << name;
        EXPECT_EQ(*(const DWORD*)mark->bytes.data(), 0u) << name;
    }
    char text[80] = {};
    GetWindowTextA(box_, text, sizeof text);
    EXPECT_STREQ(text, PHRASE);
}

// The platform's functions as they answer, except that call number failingCall
// of the one patched fails as it fails on the platform (a null answer).
int calls, failingCall;
HGLOBAL(WINAPI* platformGlobalAlloc)(UINT, SIZE_T);
LPVOID(WINAPI* platformGlobalLock)(HGLOBAL);
HANDLE(WINAPI* platformSetClipboardData)(UINT, HANDLE);
HGLOBAL WINAPI failing_global_alloc(UINT flags, SIZE_T bytes) {
    return ++calls == failingCall ? NULL : platformGlobalAlloc(flags, bytes);
}
LPVOID WINAPI failing_global_lock(HGLOBAL block) {
    return ++calls == failingCall ? NULL : platformGlobalLock(block);
}
HANDLE WINAPI failing_set_clipboard_data(UINT format, HANDLE data) {
    return ++calls == failingCall ? NULL : platformSetClipboardData(format, data);
}

struct FailureCase {
    const char* what;
    const char* library;
    const char* function;
    void* replacement;
    void** original;
    int failingCall;  // counted from the copy's start, the first being 1
    bool emptied;     // the clipboard was already emptied when the call failed
};

const FailureCase FAILURES[] = {
    {"no memory for the text", "kernel32.dll", "GlobalAlloc", (void*)failing_global_alloc,
     (void**)&platformGlobalAlloc, 1, false},
    {"the text's memory cannot be locked", "kernel32.dll", "GlobalLock", (void*)failing_global_lock,
     (void**)&platformGlobalLock, 1, false},
    {"no memory for the first mark", "kernel32.dll", "GlobalAlloc", (void*)failing_global_alloc,
     (void**)&platformGlobalAlloc, 2, false},
    {"no memory for the third mark", "kernel32.dll", "GlobalAlloc", (void*)failing_global_alloc,
     (void**)&platformGlobalAlloc, 4, false},
    {"the first mark cannot be set", "user32.dll", "SetClipboardData",
     (void*)failing_set_clipboard_data, (void**)&platformSetClipboardData, 1, true},
    {"the third mark cannot be set", "user32.dll", "SetClipboardData",
     (void*)failing_set_clipboard_data, (void**)&platformSetClipboardData, 3, true},
    {"the text cannot be set", "user32.dll", "SetClipboardData", (void*)failing_set_clipboard_data,
     (void**)&platformSetClipboardData, 4, true},
};

// Nothing on the platform makes a small block's allocation or lock, or the data
// of an open clipboard, fail on purpose, so each failure is injected into the
// program's own import of the function. Before the clipboard is emptied, a
// failure leaves it as it was; after, it leaves it without the text.
TEST_F(PassphraseBoxCopyTest, ACopyThatFailsLeavesNoPassPhraseWithoutItsMarks) {
    SetWindowTextA(box_, PHRASE);
    for (const FailureCase& failure : FAILURES) {
        SCOPED_TRACE(failure.what);
        SendMessageA(box_, EM_SETSEL, 0, -1);
        ASSERT_TRUE(put_clipboard_text(BEFORE));
        DWORD sequence = GetClipboardSequenceNumber();
        calls = 0;
        failingCall = failure.failingCall;
        {
            ScopedImportPatch patch(failure.library, failure.function, failure.replacement);
            ASSERT_NE(patch.original, nullptr) << failure.function << " is not imported";
            *failure.original = patch.original;
            EXPECT_FALSE(copy_selection_privately(box_));
        }
        EXPECT_GE(calls, failure.failingCall) << "the copy never reached the failing call";
        ClipboardContent content = read_clipboard();
        EXPECT_TRUE(phrase_only_with_marks(content));
        if (failure.emptied) {
            EXPECT_FALSE(content.has(CF_UNICODETEXT)) << narrow(content.unicodeText);
        } else {
            EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was changed";
            EXPECT_EQ(narrow(content.unicodeText), BEFORE);
        }
    }
}

// The text's block when the clipboard refuses it, and every block freed.
HGLOBAL refusedText;
std::vector<HGLOBAL> freedBlocks;
HGLOBAL(WINAPI* platformGlobalFree)(HGLOBAL);
HANDLE WINAPI refuse_text_data(UINT format, HANDLE data) {
    if (format != CF_UNICODETEXT) return platformSetClipboardData(format, data);
    refusedText = data;
    return NULL;
}
HGLOBAL WINAPI note_global_free(HGLOBAL block) {
    freedBlocks.push_back(block);
    return platformGlobalFree(block);
}

// The text's block is wiped through a lock before it is freed; should the
// lock fail as well once the clipboard refuses the text, the block is still
// freed. Both failures are injected, as above.
TEST_F(PassphraseBoxCopyTest, ATextBlockThatCannotBeLockedToBeWipedIsStillFreed) {
    SetWindowTextA(box_, PHRASE);
    SendMessageA(box_, EM_SETSEL, 0, -1);
    refusedText = 0;
    freedBlocks.clear();
    calls = 0;
    failingCall = 2;  // the first lock fills the block, the second would wipe it
    {
        ScopedImportPatch data("user32.dll", "SetClipboardData", (void*)refuse_text_data);
        ScopedImportPatch lock("kernel32.dll", "GlobalLock", (void*)failing_global_lock);
        ScopedImportPatch free("kernel32.dll", "GlobalFree", (void*)note_global_free);
        ASSERT_TRUE(data.original && lock.original && free.original);
        platformSetClipboardData = (HANDLE(WINAPI*)(UINT, HANDLE))data.original;
        platformGlobalLock = (LPVOID(WINAPI*)(HGLOBAL))lock.original;
        platformGlobalFree = (HGLOBAL(WINAPI*)(HGLOBAL))free.original;
        EXPECT_FALSE(copy_selection_privately(box_));
    }
    ASSERT_NE(refusedText, (HGLOBAL)0) << "the text was never offered";
    EXPECT_EQ(calls, 2) << "the refused text was not locked to be wiped";
    EXPECT_NE(std::find(freedBlocks.begin(), freedBlocks.end(), refusedText), freedBlocks.end())
        << "the text's block is left allocated";
    ClipboardContent content = read_clipboard();
    EXPECT_FALSE(content.has(CF_UNICODETEXT)) << narrow(content.unicodeText);
    EXPECT_TRUE(phrase_only_with_marks(content));
}

// Ctrl+Insert copies privately; Insert alone, with Shift as well, or let go,
// and another key with Ctrl, make no copy at all, private or plain: the
// clipboard is left as it was.
struct KeyCase {
    const char* what;
    UINT message;
    WPARAM key;
    bool control;
    bool shift;
    bool copies;
};

const KeyCase KEYS[] = {
    {"Ctrl+Insert", WM_KEYDOWN, VK_INSERT, true, false, true},
    {"Insert", WM_KEYDOWN, VK_INSERT, false, false, false},
    {"Ctrl+Shift+Insert", WM_KEYDOWN, VK_INSERT, true, true, false},
    {"Ctrl+Insert let go", WM_KEYUP, VK_INSERT, true, false, false},
    {"Ctrl+F5", WM_KEYDOWN, VK_F5, true, false, false},
};

TEST_F(PassphraseBoxCopyTest, OnlyCtrlInsertAmongTheseKeysCopies) {
    BYTE saved[256];
    ASSERT_TRUE(GetKeyboardState(saved));
    SetWindowTextA(box_, PHRASE);
    for (const KeyCase& key : KEYS) {
        SCOPED_TRACE(key.what);
        SendMessageA(box_, EM_SETSEL, 0, -1);
        ASSERT_TRUE(put_clipboard_text(BEFORE));
        DWORD sequence = GetClipboardSequenceNumber();
        BYTE state[256];
        memcpy(state, saved, sizeof state);
        for (int k : {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_SHIFT, VK_LSHIFT, VK_RSHIFT}) {
            state[k] = 0;
        }
        if (key.control) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        if (key.shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
        ASSERT_TRUE(SetKeyboardState(state));
        SendMessageA(box_, key.message, key.key, 1);
        SetKeyboardState(saved);
        ClipboardContent content = read_clipboard();
        if (key.copies) {
            EXPECT_EQ(content.text, PHRASE);
            for (const char* name : PRIVACY_FORMATS) EXPECT_NE(content.find(name), nullptr) << name;
        } else {
            EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was changed";
            EXPECT_EQ(narrow(content.unicodeText), BEFORE);
        }
        char text[80] = {};
        GetWindowTextA(box_, text, sizeof text);
        EXPECT_STREQ(text, PHRASE);
    }
}

// In code page 932 (CTest starts this suite with LC_ALL=ja_JP.UTF-8, from
// which Wine takes the code page, and VORNELLE_EXPECT_ACP=932), two of the
// box's characters take two bytes each as 8-bit text: the selection's
// positions count characters. The system's ANSI code page is chosen for the
// whole machine on Windows, so where it is not 932 and nobody asked for 932
// (the test kit on a Western Windows), the tests skip and say so.
class DoubleByteCodePageCopyTest : public PassphraseBoxCopyTest {};

struct DoubleByteCase {
    int from, to;
    const wchar_t* copied;
};

TEST_F(DoubleByteCodePageCopyTest, SelectionsCopyExactlyTheirCharacters) {
    char expected[16] = {};
    if (GetACP() != 932u &&
        GetEnvironmentVariableA("VORNELLE_EXPECT_ACP", expected, sizeof expected) == 0) {
        GTEST_SKIP() << "the system's ANSI code page is " << GetACP()
                     << ", not 932 (Japanese): set it in Windows' region settings to run this test";
    }
    ASSERT_EQ(GetACP(), 932u) << "not started in the double-byte code page";
    const char text[] = "AB\x93\xFA\x96\x7B" "CD";  // "AB", two CJK characters, "CD"
    const DoubleByteCase cases[] = {
        {0, -1, L"AB\u65E5\u672C" L"CD"}, {0, 6, L"AB\u65E5\u672C" L"CD"},
        {2, 4, L"\u65E5\u672C"},         {1, 3, L"B\u65E5"},
        {3, 5, L"\u672C" L"C"},           {4, 6, L"CD"},
        {5, 6, L"D"},
    };
    for (const DoubleByteCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
        ClipboardContent plain = copy_from(plain_, text, c.from, c.to);
        ClipboardContent copied = copy_from(box_, text, c.from, c.to);
        EXPECT_EQ(plain.unicodeText, c.copied) << "the plain edit control copied otherwise";
        EXPECT_EQ(copied.unicodeText, c.copied);
        EXPECT_EQ(copied.text, plain.text);
        EXPECT_NE(copied.find(PRIVACY_FORMATS[2]), nullptr);
    }
}

}  // namespace
