/*
 * Builds the full list of FCEUX configuration settings at their default values. Tables give the
 * name and default for each setting type: text, 1-byte, 4-byte, 8-byte floating point, and
 * fixed-size binary blocks. fceuxDefaultSettings turns each table entry into an
 * FceuxConfig::Setting whose bytes hold the value little-endian. A second pass then writes the few
 * defaults that a single number cannot express: the first InputType byte and pad 1's keyboard
 * bindings. Names that carry literal double quotes keep those quotes as part of the name.
 */
#include "emulator/fceuxsettings.h"

#include <bit>

// Every setting a configuration file lacks is written with the default below, so the emulator
// finds a whole file after the rewrite.

namespace {

// One row of the 1-byte or 4-byte tables. The value is signed, so defaults such as -1 can be
// written.
struct ScalarDefault
{
    // The setting name exactly as it appears in the file, including any quotes.
    const char *name;
    // The default value. It is cut down to the setting's width when written, so a 1-byte setting
    // keeps only the low byte.
    std::int32_t value;
};

// Text settings.
constexpr const char *kTextNames[] = {
    "recent_files[0]",
    "recent_files[1]",
    "recent_files[2]",
    "recent_files[3]",
    "recent_files[4]",
    "recent_files[5]",
    "recent_files[6]",
    "recent_files[7]",
    "recent_files[8]",
    "recent_files[9]",
    "memw_recent_files[0]",
    "memw_recent_files[1]",
    "memw_recent_files[2]",
    "memw_recent_files[3]",
    "memw_recent_files[4]",
    "recent_lua[0]",
    "recent_lua[1]",
    "recent_lua[2]",
    "recent_lua[3]",
    "recent_lua[4]",
    "recent_movie[0]",
    "recent_movie[1]",
    "recent_movie[2]",
    "recent_movie[3]",
    "recent_movie[4]",
    "ramWatchRecent[0]",
    "ramWatchRecent[1]",
    "ramWatchRecent[2]",
    "ramWatchRecent[3]",
    "ramWatchRecent[4]",
    "recentProjectsArray[0]",
    "recentProjectsArray[1]",
    "recentProjectsArray[2]",
    "recentProjectsArray[3]",
    "recentProjectsArray[4]",
    "recentProjectsArray[5]",
    "recentProjectsArray[6]",
    "recentProjectsArray[7]",
    "recentProjectsArray[8]",
    "recentProjectsArray[9]",
    "ResumeROM",
    "\"odroms\"",
    "\"odnonvol\"",
    "\"odstates\"",
    "\"odfdsrom\"",
    "\"odsnaps\"",
    "\"odcheats\"",
    "\"odmovies\"",
    "\"odmemwatch\"",
    "\"odmacro\"",
    "\"odinput\"",
    "\"odlua\"",
    "\"odavi\"",
    "\"odbase\"",
    "netgamekey",
    "netplayhost",
    "netplaynick",
    "netpassword",
    "MemWatchDir",
    "taseditorConfigLastAuthorName",
};
// 1-byte settings and their defaults.
constexpr ScalarDefault kByteSettings[] = {
    {"AutoResumePlay", 0},
    {"gNoBGFillColor", 255},
    {"force_grayscale", 0},
    {"muteTurbo", 1},
    {"MemWatchLoadOnStart", 0},
    {"MemWatchLoadFileOnStart", 0},
    {"MemWCollapsed", 0},
    {"BindToMain", 0},
    {"frameAdvanceLagSkip", 0},
    {"debuggerAutoload", 0},
    {"symbDebugEnabled", 1},
    {"debuggerSaveLoadDEBFiles", 1},
    {"debuggerDisplayROMoffsets", 0},
    {"fullSaveStateLoads", 0},
    {"MemView_HighlightActivity", 1},
    {"MemView_HighlightActivity_FadeWhenPaused", 0},
    {"PPUView_maskUnusedGraphics", 1},
    {"PPUView_invertTheMask", 0},
    {"autosaveCDL", 1},
    {"autoloadCDL", 1},
    {"autoresumeCDLogging", 0},
    {"taseditorConfig.windowIsMaximized", 0},
    {"taseditorConfig.findnoteMatchCase", 0},
    {"taseditorConfig.findnoteSearchUp", 0},
    {"taseditorConfig.followPlaybackCursor", 1},
    {"taseditorConfig.turboSeek", 0},
    {"taseditorConfig.autoRestoreLastPlaybackPosition", 0},
    {"taseditorConfig.recordingUsePattern", 0},
    {"taseditorConfig.enableLuaAutoFunction", 1},
    {"taseditorConfig.displayBranchesTree", 0},
    {"taseditorConfig.displayBranchScreenshots", 1},
    {"taseditorConfig.displayBranchDescriptions", 1},
    {"taseditorConfig.enableHotChanges", 1},
    {"taseditorConfig.followUndoContext", 1},
    {"taseditorConfig.followMarkerNoteContext", 1},
    {"taseditorConfig.enableGreenzoning", 1},
    {"taseditorConfig.autofirePatternSkipsLag", 1},
    {"taseditorConfig.autoAdjustInputAccordingToLag", 1},
    {"taseditorConfig.drawInputByDragging", 1},
    {"taseditorConfig.combineConsecutiveRecordingsAndDraws", 0},
    {"taseditorConfig.use1PKeysForAllSingleRecordings", 1},
    {"taseditorConfig.useInputKeysForColumnSet", 0},
    {"taseditorConfig.bindMarkersToInput", 1},
    {"taseditorConfig.emptyNewMarkerNotes", 1},
    {"taseditorConfig.oldControlSchemeForBranching", 0},
    {"taseditorConfig.branchesRestoreEntireMovie", 1},
    {"taseditorConfig.HUDInBranchScreenshots", 1},
    {"taseditorConfig.autopauseAtTheEndOfMovie", 1},
    {"taseditorConfig.lastExportedSubtitlesStatus", 0},
    {"taseditorConfig.projectSavingOptions_SaveInBinary", 1},
    {"taseditorConfig.projectSavingOptions_SaveMarkers", 1},
    {"taseditorConfig.projectSavingOptions_SaveBookmarks", 1},
    {"taseditorConfig.projectSavingOptions_SaveHistory", 1},
    {"taseditorConfig.projectSavingOptions_SavePianoRoll", 1},
    {"taseditorConfig.projectSavingOptions_SaveSelection", 1},
    {"taseditorConfig.saveCompact_SaveInBinary", 1},
    {"taseditorConfig.saveCompact_SaveMarkers", 1},
    {"taseditorConfig.saveCompact_SaveBookmarks", 1},
    {"taseditorConfig.saveCompact_SaveHistory", 0},
    {"taseditorConfig.saveCompact_SavePianoRoll", 1},
    {"taseditorConfig.saveCompact_SaveSelection", 0},
    {"taseditorConfig.autosaveEnabled", 1},
    {"taseditorConfig.autosaveSilent", 1},
    {"taseditorConfig.tooltipsEnabled", 1},
    {"lagCounterDisplay", 0},
    {"oldInputDisplay", 0},
    {"movieSubtitles", 1},
    {"subtitlesOnAVI", 0},
    {"bindSavestate", 1},
    {"autoMovieBackup", 0},
    {"rightClickEnabled", 1},
    {"fullscreenByDoubleclick", 0},
    {"AutoRWLoad", 0},
    {"RWSaveWindowPos", 0},
    {"backupSavestates", 1},
    {"compressSavestates", 1},
    {"pauseWhileActive", 0},
    {"enableHUDrecording", 0},
    {"disableMovieMessages", 0},
    {"replaceP2StartWithMicrophone", 0},
    {"SingleInstanceOnly", 0},
    {"Show_FPS", 0},
};
// 4-byte settings and their defaults.
constexpr ScalarDefault kIntSettings[] = {
    {"ntsccol", 0},
    {"ntsctint", 0},
    {"ntschue", 0},
    {"\"palyo\"", 0},
    {"\"genie\"", 0},
    {"\"fs\"", 0},
    {"\"vgamode\"", 0},
    {"\"sound\"", 1},
    {"\"sicon\"", 1},
    {"newppu", 0},
    {"winspecial", 0},
    {"NTSCwinspecial", 0},
    {"soundrate", 44100},
    {"soundbuftime", 50},
    {"soundoptions", 6},
    {"soundquality", 1},
    {"soundvolume", 150},
    {"soundTrianglevol", 256},
    {"soundSquare1vol", 256},
    {"soundSquare2vol", 256},
    {"soundNoisevol", 256},
    {"soundPCMvol", 256},
    {"goptions", 1},
    {"\"eoptions\"", 1261569},
    {"\"vmcx\"", 0},
    {"\"vmcy\"", 0},
    {"\"vmcb\"", 0},
    {"\"vmcf\"", 3},
    {"\"vmcxs\"", 1},
    {"\"vmcys\"", 1},
    {"\"vmspecial\"", 0},
    {"\"srendline\"", 8},
    {"\"erendline\"", 231},
    {"\"srendlinep\"", 0},
    {"\"erendlinep\"", 239},
    {"directDrawModeWindowed", 0},
    {"directDrawModeFullscreen", 2},
    {"winsync", 0},
    {"\"988fssync\"", 0},
    {"ismaximized", 0},
    {"maxconbskip", 32},
    {"ffbskip", 32},
    {"remotetport", 4046},
    {"netlocalplayers", 1},
    {"autoHoldKey", 0},
    {"autoHoldClearKey", 0},
    {"frame_display", 0},
    {"rerecord_display", 0},
    {"input_display", 0},
    {"EnableBackgroundInput", 0},
    {"frameAdvance_Delay", 10},
    {"EnableAutosave", 0},
    {"AutosaveQty", 4},
    {"AutosaveFrequency", 256},
    {"allowUDLR", 0},
    {"debuggerFontSize", 15},
    {"hexeditorFontSize", 15},
    {"frameSkipAmt", 18},
    {"fps_scale_frameadvance", 0},
    {"ChtPosX", 0},
    {"ChtPosY", 0},
    {"DbgPosX", 0},
    {"DbgPosY", 0},
    {"DbgSizeX", -1},
    {"DbgSizeY", -1},
    {"MemViewSizeX", 630},
    {"MemViewSizeY", 300},
    {"MemView_wndx", 0},
    {"MemView_wndy", 0},
    {"MemView_HighlightActivity_FadingPeriod", 16},
    {"MemFind_wndx", 0},
    {"MemFind_wndy", 0},
    {"NTViewPosX", 0},
    {"NTViewPosY", 0},
    {"PPUViewPosX", 0},
    {"PPUViewPosY", 0},
    {"MainWindow_wndx", 0},
    {"MainWindow_wndy", 0},
    {"MemWatch_wndx", 0},
    {"MemWatch_wndy", 0},
    {"Monitor_wndx", 0},
    {"Monitor_wndy", 0},
    {"logging_options", 723},
    {"log_lines_option", 5},
    {"Tracer_wndx", 0},
    {"Tracer_wndy", 0},
    {"Tracer_wndWidth", 640},
    {"Tracer_wndHeight", 500},
    {"CDLogger_wndx", 0},
    {"CDLogger_wndy", 0},
    {"GGConv_wndx", 0},
    {"GGConv_wndy", 0},
    {"TextHookerPosX", 0},
    {"TextHookerPosY", 0},
    {"MetaPosX", 0},
    {"MetaPosY", 0},
    {"MLogPosX", 0},
    {"MLogPosY", 0},
    {"pauseAfterPlayback", 0},
    {"closeFinishedMovie", 0},
    {"suggestReadOnlyReplay", 1},
    {"AFon", 1},
    {"AFoff", 1},
    {"AutoFireOffset", 0},
    {"DesynchAutoFire", 0},
    {"taseditorConfig.windowX", 0},
    {"taseditorConfig.windowY", 0},
    {"taseditorConfig.windowWidth", 0},
    {"taseditorConfig.windowHeight", 0},
    {"taseditorConfig.savedWindowX", 0},
    {"taseditorConfig.savedWindowY", 0},
    {"taseditorConfig.savedWindowWidth", 0},
    {"taseditorConfig.savedWindowHeight", 0},
    {"taseditorConfig.findnoteWindowX", 0},
    {"taseditorConfig.findnoteWindowY", 0},
    {"taseditorConfig.superimpose", 0},
    {"taseditorConfig.greenzoneCapacity", 10000},
    {"taseditorConfig.maxUndoLevels", 100},
    {"taseditorConfig.lastExportedInputType", 0},
    {"taseditorConfig.projectSavingOptions_GreenzoneSavingMode", 0},
    {"taseditorConfig.saveCompact_GreenzoneSavingMode", 3},
    {"taseditorConfig.autosavePeriod", 15},
    {"taseditorConfig.currentPattern", 0},
    {"ClipSidesOffset", 0},
    {"PPUViewRefresh", 15},
    {"NTViewRefresh", 15},
    {"CurrentState", 0},
    {"HexRowHeightBorder", 0},
    {"HexBackColorR", 255},
    {"HexBackColorG", 255},
    {"HexBackColorB", 255},
    {"HexForeColorR", 0},
    {"HexForeColorG", 0},
    {"HexForeColorB", 0},
    {"HexFreezeColorR", 0},
    {"HexFreezeColorG", 0},
    {"HexFreezeColorB", 255},
    {"RomFreezeColorR", 255},
    {"RomFreezeColorG", 0},
    {"RomFreezeColorB", 0},
    {"ramw_x", 0},
    {"ramw_y", 0},
};

// 8-byte floating-point settings.
constexpr struct
{
    // The name of the floating-point setting.
    const char *name;
    // The default value. Its raw 8-byte pattern is stored, not a text form.
    double value;
} kDoubleSettings[] = {{"winsizemulx", 1.0}, {"winsizemuly", 1.0}, {"tvAspectX", 4.0}, {"tvAspectY", 3.0}};

// Binary settings, with the keyboard code of the first button record for the button-binding
// arrays that have a default binding (0: all bytes zero).
constexpr struct
{
    // The name of the binary setting.
    const char *name;
    // The block length in bytes. Button-binding arrays are whole multiples of
    // kFceuxButtonRecordSize; for example, HyperShotButtons at 336 is 4 records of 84 bytes.
    std::size_t size;
    // The key bound in record 0 only. The rest of the block stays zero.
    std::uint16_t firstKey;
} kBinarySettings[] = {
    {"\"InputType\"", 12, 0},      {"\"cpalette\"", 192, 0},    {"HyperShotButtons", 336, 0x10},
    {"FCEUD_CommandMapping", 472, 0}, {"QuizKingButtons", 504, 0x10}, {"FTrainerButtons", 1008, 0x02},
    {"MahjongButtons", 1764, 0x10}, {"powerpadsc", 2016, 0x02},    {"GamePadConfig", 3360, 0},
    {"GamePadPreset1", 3360, 0},   {"GamePadPreset2", 3360, 0}, {"GamePadPreset3", 3360, 0},
    {"fkbmap", 6048, 0x02},        {"suborkbmap", 8064, 0x01},
};

// Pad 1's default keys in GamePadConfig: A, B, Select, Start, Up, Down, Left, Right.
constexpr std::uint16_t kPadKeys[] = {0x21, 0x20, 0x1F, 0x1C, 0xC8, 0xD0, 0xCB, 0xCD};

// Writes the low `width` bytes of value at `at`, lowest byte first. Example: 44100 with width 4
// gives AC44 as bytes 44 AC 00 00. The caller must ensure that at + width fits inside bytes,
// because there is no bounds check.
void putLittleEndian(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Creates a numeric setting of `size` zero bytes and fills it little-endian. Example: DbgSizeX's
// -1 reaches here as 0xFFFFFFFF and is stored as FF FF FF FF.
FceuxConfig::Setting scalar(const char *name, std::size_t size, std::uint64_t value)
{
    // The bytes vector is sized to the setting width before the write, which is why
    // putLittleEndian can index it directly.
    FceuxConfig::Setting setting{name, size, std::vector<std::uint8_t>(size), {}};
    putLittleEndian(setting.bytes, 0, value, size);
    return setting;
}

// One keyboard binding: the key code in bytes 8 and 9, device type 1 (keyboard) in bytes 16 to 19.
void bindKey(std::vector<std::uint8_t> &bytes, std::size_t record, std::uint16_t key)
{
    // Record r starts at r * 84. For record 3 that is offset 252, so the key goes into bytes 260
    // and 261 and the device type into bytes 268 to 271. Bytes 20 to 35, which hold the device
    // GUID, are left zero here.
    const std::size_t at = record * kFceuxButtonRecordSize;
    putLittleEndian(bytes, at + 8, key, 2);
    putLittleEndian(bytes, at + 16, 1, 4);
}

} // namespace

// The output order is fixed: all text names, then the 1-byte, 4-byte, 8-byte and binary tables,
// each in its table order.
std::vector<FceuxConfig::Setting> fceuxDefaultSettings()
{
    std::vector<FceuxConfig::Setting> settings;
    for (const char *name : kTextNames)
        settings.push_back({name, 0, {}, {}});
    for (const ScalarDefault &s : kByteSettings)
        settings.push_back(scalar(s.name, 1, static_cast<std::uint32_t>(s.value)));
    for (const ScalarDefault &s : kIntSettings)
        settings.push_back(scalar(s.name, 4, static_cast<std::uint32_t>(s.value)));
    for (const auto &s : kDoubleSettings)
        settings.push_back(scalar(s.name, 8, std::bit_cast<std::uint64_t>(s.value)));
    for (const auto &s : kBinarySettings) {
        FceuxConfig::Setting setting{s.name, s.size, std::vector<std::uint8_t>(s.size), {}};
        // A firstKey of 0 means the block stays all zero, with no keyboard device recorded.
        if (s.firstKey != 0)
            bindKey(setting.bytes, 0, s.firstKey);
        settings.push_back(std::move(setting));
    }
    // This pass runs after the tables are turned into settings, because these two defaults need
    // more than one key in record 0. Each setting is found by comparing its name.
    for (FceuxConfig::Setting &setting : settings) {
        if (setting.name == "\"InputType\"")
            setting.bytes[0] = 1;
        if (setting.name == "GamePadConfig") {
            // GamePadConfig is 3360 bytes, which is 4 pads × kFceuxButtonsPerPad (10) records × 84
            // bytes. Only records 0 to 7 get keys, so records 8 and 9 of pad 1 and all of pads 2
            // to 4 stay unbound.
            for (std::size_t i = 0; i < std::size(kPadKeys); ++i)
                bindKey(setting.bytes, i, kPadKeys[i]);
        }
    }
    return settings;
}
