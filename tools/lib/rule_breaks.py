# The rules of the program that the suite holds, each with one small change to
# the program's code that breaks it and the tests that must then fail. make
# mutants (tools/mutants) makes each change in a scratch copy, builds, runs the
# named tests and says whether they caught it; a rule whose change no named test
# catches is a rule nobody checks. A change is the one place in FILE where
# BEFORE stands, which becomes AFTER.

RULE_BREAKS = [
    {
        "rule": "A combo box's edit field and dropped list are painted as a text box: window background",
        "file": "toolkit/control_colors.cpp",
        "before": "comboPartColors = {0, COLOR_WINDOWTEXT, COLOR_WINDOW};",
        "after": "comboPartColors = {0, COLOR_WINDOWTEXT, COLOR_BTNFACE};",
        "tests": ["DispatchTest.PartsOfAComboBoxAreColouredFromItsRecord"],
    },
    {
        "rule": "A push button is painted in the button face",
        "file": "toolkit/control_colors.cpp",
        "before": "{WM_CTLCOLORBTN,       COLOR_BTNTEXT,    COLOR_BTNFACE},",
        "after": "{WM_CTLCOLORBTN,       COLOR_BTNTEXT,    COLOR_WINDOW},",
        "tests": ["SystemColoursTest.EachKindOfControlIsPaintedInItsSystemColours"],
    },
    {
        "rule": "A new record is linked into the registry only under its lock",
        "file": "toolkit/window_registry.cpp",
        "before": "    spin_acquire(&windowRegistry.registryLock);\n"
                  "    record->nextRecord = windowRegistry.registryHead;\n"
                  "    windowRegistry.registryHead = record;\n"
                  "    spin_release(&windowRegistry.registryLock);\n",
        "after": "    record->nextRecord = windowRegistry.registryHead;\n"
                 "    windowRegistry.registryHead = record;\n",
        "tests": ["RegistryTest.ANewRecordIsLinkedOnlyUnderTheLock"],
    },
    {
        "rule": "A lookup walks the registry only under its lock",
        "file": "toolkit/window_registry.cpp",
        "before": "    spin_acquire(&windowRegistry.registryLock);\n"
                  "    WindowRecord* r = windowRegistry.registryHead;\n"
                  "    while (r && r->window != window) r = r->nextRecord;\n"
                  "    spin_release(&windowRegistry.registryLock);\n",
        "after": "    WindowRecord* r = windowRegistry.registryHead;\n"
                 "    while (r && r->window != window) r = r->nextRecord;\n",
        "tests": ["RegistryTest.EveryOperationWaitsWhileAnotherThreadHoldsTheLock"],
    },
    {
        "rule": "A record is never its own parent",
        "file": "toolkit/window_registry.cpp",
        "before": "if (parent == window || find_record(window)) {",
        "after": "if (find_record(window)) {",
        "tests": ["RegistryTest.ARecordIsNeverItsOwnParent"],
    },
    {
        "rule": "A record's brush goes with the last record that holds it, whatever its colour field says",
        "file": "toolkit/window_registry.cpp",
        "before": "if (record->backBrush && !brush_still_held(record->backBrush, pending)) {",
        "after": "if (record->backBrush && record->backColor >= 0 &&\n"
                 "        !brush_still_held(record->backBrush, pending)) {",
        "tests": ["RegistryTest.BrushGoesWhateverTheColourFieldSays"],
    },
    {
        "rule": "A dialog whose record cannot be made leaves no window",
        "file": "toolkit/dialog.cpp",
        "before": "        DestroyWindow(dialog);\n        return 0;",
        "after": "        return 0;",
        "tests": ["CreationTest.ADialogWhoseRecordCannotBeMadeLeavesNoWindow"],
    },
    {
        "rule": "A control destroyed on its own takes its record with it",
        "file": "toolkit/control_lifetime.cpp",
        "before": "        destroy_record(control);",
        "after": "        (void)control;",
        "tests": ["DispatchTest.AControlDestroyedBeforeItsDialogTakesItsRecordWithIt"],
    },
    {
        "rule": "The close command is recognised with the platform's four low bits masked off",
        "file": "toolkit/dialog_proc.cpp",
        "before": "(LOWORD(wParam) & SYSTEM_COMMAND_MASK) == SC_CLOSE",
        "after": "LOWORD(wParam) == SC_CLOSE",
        "tests": ["DispatchTest.SystemCloseEndsTheDialogUnlessTheDialogCallbackHandlesIt"],
    },
    {
        "rule": "The modal loop sleeps a millisecond on each empty poll",
        "file": "toolkit/modal.cpp",
        "before": "            Sleep(1);\n",
        "after": "",
        "tests": ["ModalTest.EachEmptyPollSleepsOneMillisecondAndTellsTheOwnerOnce"],
    },
    {
        "rule": "The modal loop ends on an empty poll when its dialog is already gone",
        "file": "toolkit/modal.cpp",
        "before": "            if (!IsWindow(dialog)) break;\n",
        "after": "",
        "tests": ["ModalTest.DialogClosedBySentMessageWhileIdleEndsTheLoop"],
    },
    {
        "rule": "end_dialog enables the owner only after the dialog has heard WM_CLOSE",
        "file": "toolkit/modal.cpp",
        "before": "    SendMessageA(dialog, WM_CLOSE, 0, 0);\n"
                  "    bool ownerWasDisabled = false;\n"
                  "    if (owner) ownerWasDisabled = EnableWindow(owner, TRUE) != 0;\n",
        "after": "    bool ownerWasDisabled = false;\n"
                 "    if (owner) ownerWasDisabled = EnableWindow(owner, TRUE) != 0;\n"
                 "    SendMessageA(dialog, WM_CLOSE, 0, 0);\n",
        "tests": ["ModalTest.OwnerIsEnabledAgainWhateverTheCallbackDoesWithTheClose"],
    },
    {
        "rule": "end_dialog reads the owner before WM_CLOSE, which may destroy the dialog",
        "file": "toolkit/modal.cpp",
        "before": "    HWND owner = owner_of(dialog);\n    SendMessageA(dialog, WM_CLOSE, 0, 0);\n",
        "after": "    SendMessageA(dialog, WM_CLOSE, 0, 0);\n    HWND owner = owner_of(dialog);\n",
        "tests": ["ModalTest.OwnerIsEnabledAgainWhateverTheCallbackDoesWithTheClose"],
    },
    {
        "rule": "A bitmap's greys are shown in the system's 3-D colours",
        "file": "toolkit/image_controls.cpp",
        "before": "type, cx, cy, LR_LOADMAP3DCOLORS);",
        "after": "type, cx, cy, 0);",
        "tests": ["ImageControlTest.ABitmapsGreysBecomeTheSystems3DColours"],
    },
    {
        "rule": "A pass-phrase character is drawn from the whole alphabet of 62",
        "file": "passphrase/passphrase_builder.cpp",
        "before": "int position = (int)round_down(PASSPHRASE_ALPHABET_SIZE * r) + 1;",
        "after": "int position = (int)round_down((PASSPHRASE_ALPHABET_SIZE - 1) * r) + 1;",
        "tests": ["PassphraseBuilder.ExtremeDrawsReachBothEndsOfTheAlphabet",
                  "SecureSource.SymbolsAreUniformOverallAndAtEveryPosition"],
    },
    {
        "rule": "A secure draw is the top 31 bits of its random word",
        "file": "passphrase/secure_source.cpp",
        "before": "*draw = (double)(word >> 1) * (1.0 / 2147483648.0);",
        "after": "*draw = (double)(word & 0x7FFFFFFF) * (1.0 / 2147483648.0);",
        "tests": ["SecureSource.DrawsAreTheTopBitsOfEachWordInRange"],
    },
    {
        "rule": "The box's copy puts every clipboard mark before the text",
        "file": "app/passphrase_box_copy.cpp",
        "before": "put = SetClipboardData(formats[i], marks[i]) != 0;",
        "after": "put = i > 0 || SetClipboardData(formats[i], marks[i]) != 0;",
        "tests": ["PassphraseBoxCopyTest.ACutCopiesWithTheMarksAndTheBoxKeepsItsText",
                  "PassphraseBoxCopyTest.TextComesOutAsThePlainEditControlCopiesIt"],
    },
    {
        "rule": "The private copy has room for eight boxes and leaves a ninth as it is",
        "file": "app/passphrase_box_copy.h",
        "before": "const int PRIVATE_COPY_BOX_MAX = 8;",
        "after": "const int PRIVATE_COPY_BOX_MAX = 9;",
        "tests": ["PassphraseBoxCopyTest.ABoxBeyondTheRoomIsLeftAsItIs",
                  "MainDialogBuildTest.TheBoxCopiesWithTheMarksOrNotAtAll"],
    },
    {
        "rule": "A box that cannot copy with the marks is disabled",
        "file": "app/main_dialog.cpp",
        "before": "if (!attach_private_copy(box)) EnableWindow(box, FALSE);",
        "after": "(void)attach_private_copy(box);",
        "tests": ["MainDialogBuildTest.TheBoxCopiesWithTheMarksOrNotAtAll"],
    },
    {
        "rule": "A press that makes no pass phrase empties the box and plays the error sound",
        "file": "app/main_dialog.cpp",
        "before": "        set_control_text(dialog, ID_PASSPHRASE_BOX, \"\");\n"
                  "        MessageBeep(MB_ICONERROR);\n",
        "after": "        MessageBeep(MB_ICONERROR);\n",
        "tests": ["MainDialogPartsTest.FailedPressEmptiesTheBoxAndSoundsTheError"],
    },
    {
        "rule": "The main function plays the error sound when its dialog cannot be made",
        "file": "app/main_dialog.cpp",
        "before": "    if (!mainDialog) MessageBeep(MB_ICONERROR);\n",
        "after": "",
        "tests": ["MainFunction.FailsAtOnceWithTheErrorSoundWhenItsDialogCannotBeMade"],
    },
    {
        "rule": "The library search is restricted to the system folder before anything else",
        "file": "process/process_entry.cpp",
        "before": "    vornelle::restrict_library_search();\n",
        "after": "",
        "tests": ["WatchedProgramTest.StartupRestrictsLibrariesThenStartsComThenFreesTheLocks",
                  "PlantedLibraries.ALibraryThePlatformLoadsByNameIsNotTakenFromBesideTheProgram"],
    },
]
