/*
 * Plays sound effects through one DirectMusic performance kept in static fields. owInitialize
 * creates the performance, its audio path and the loader; owLoadSegment then uses the loader to
 * fill a slot and downloads the segment to the performance, after which owPlay can start it by
 * slot number. Loading relies on a successful owInitialize, because it uses the loader without
 * testing it. owDispose stops the sound and releases the objects, with the performance last
 * because unloading the segments still needs it.
 */
#include "devices/OruWave.h"

#include "engine/DebugLog.h"

// Holds the result of the last owInitialize. owPlay, owStopAll and owDispose test the pointers
// instead.
bool OruWave::owmInitialized = false;
IDirectMusicPerformance8* OruWave::owmPerformance = nullptr;
// The performance's default path. owPlay passes null as its audio path, which selects this same
// one, so a volume set here applies to the effects.
IDirectMusicAudioPath8* OruWave::owmAudioPath = nullptr;
IDirectMusicLoader8* OruWave::owmLoader = nullptr;
IDirectMusicSegment8* OruWave::owmSegment[OW_SLOTS] = {};

namespace {

// A performance that never confirms the stop is given up on after this
// many tries, so that shutdown cannot hang.
const int kMaxStopTries = 100;

// Logs the outcome of one COM call and turns it into a bool. Success codes other than S_OK, such
// as S_FALSE, count as success too.
bool step(HRESULT hr, const char* ng = " [NG]\n", const char* ok = " [OK]\n") {
    LogText(FAILED(hr) ? ng : ok);
    return SUCCEEDED(hr);
}

}  // namespace

// The old pointers are overwritten without a Release, so a second call must come after owDispose.
// When creation fails halfway, the objects made so far stay in their fields until owDispose
// releases them.
bool OruWave::owInitialize(HWND window) {
    LogText("<OruWave::owInitialize>\n");
    owmInitialized = false;
    owmPerformance = nullptr;
    owmAudioPath = nullptr;
    owmLoader = nullptr;
    for (auto& s : owmSegment) s = nullptr;
    owmInitialized = CreatePerformance(window);
    return owmInitialized;
}

bool OruWave::CreatePerformance(HWND window) {
    LogText("<OruWave::CreatePerformance>\n");
    LogText(" <CoCreateInstance (CLSID_DirectMusicPerformance)>\n");
    // CoCreateInstance needs COM to be initialized on the calling thread beforehand.
    if (!step(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                               reinterpret_cast<void**>(&owmPerformance))))
        return false;
    LogText(" <InitAudio>\n");
    // The two null pointers let the performance create its own DirectMusic and DirectSound
    // objects. 64 is the number of performance channels on the default path.
    if (!step(owmPerformance->InitAudio(nullptr, nullptr, window, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                        DMUS_AUDIOF_ALL, nullptr)))
        return false;
    LogText(" <GetDefaultAudioPath>\n");
    if (!step(owmPerformance->GetDefaultAudioPath(&owmAudioPath))) return false;
    owmAudioPath->SetVolume(0, 0);
    LogText(" <SetGlobalParam>\n");
    int32_t masterVolume = 300;  // hundredths of a decibel
    // 300 means +3 dB, so the master volume amplifies. The parameter is a 4-byte integer, and the
    // size passed has to match it.
    if (!step(owmPerformance->SetGlobalParam(GUID_PerfMasterVolume, &masterVolume, sizeof masterVolume))) return false;
    LogText(" <CoCreateInstance (CLSID_DirectMusicLoader)>\n");
    if (!step(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                               reinterpret_cast<void**>(&owmLoader))))
        return false;
    LogText(" <GetCurrentDirectory>\n");
    char dir[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, dir);
    // On success n excludes the terminator; when the buffer is too small it is the size needed,
    // terminator included. With MAX_PATH at 260, a 259-character directory returns 259 and passes,
    // while one of 260 returns 261 and fails.
    if (!step(n == 0 || n > MAX_PATH ? E_FAIL : S_OK)) return false;
    WCHAR wide[MAX_PATH];
    // A directory whose wide form does not fit gives an empty search path.
    if (MultiByteToWideChar(CP_ACP, 0, dir, -1, wide, MAX_PATH) == 0) wide[0] = 0;
    LogText(" <SetSearchDirectory>\n");
    return step(owmLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, wide, FALSE));
}

// A false result does not mean an empty slot: if Download or the loop setup fails, the loaded
// segment stays there until owDispose. The slot's old pointer is replaced without a Release, so
// load only into an empty slot.
bool OruWave::owLoadSegment(int index, const char* path, bool loop) {
    LogText("<OruWave::owLoadSegment>\n");
    LogDec(" LOAD INDEX =", index);
    if (index < 0 || index >= OW_SLOTS) {
        LogText(" [INDEX NG]\n");
        return false;
    }
    WCHAR wide[MAX_PATH];
    // The length -1 converts the terminator as well, so wide ends properly.
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0) wide[0] = 0;
    LogText(" <LoadObjectFromFile>\n");
    if (!step(owmLoader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide,
                                            reinterpret_cast<void**>(&owmSegment[index])),
              " [LOAD NG]\n", " [LOAD OK]\n"))
        return false;
    LogText(" <Download>\n");
    if (!step(owmSegment[index]->Download(owmPerformance), " [DOWNLOAD NG]\n", " [DOWNLOAD OK]\n")) return false;
    if (!loop) return true;
    LogText(" <SetLoopPoints>\n");
    // Start 0 and end 0 select the whole segment as the loop. SetRepeats is what makes it play
    // more than once.
    if (FAILED(owmSegment[index]->SetLoopPoints(0, 0))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" <SetRepeats>\n");
    return step(owmSegment[index]->SetRepeats(DMUS_SEG_REPEAT_INFINITE));
}

// The id is not range-checked: it must lie in 0 to OW_SLOTS - 1. An empty slot is silently
// ignored.
void OruWave::owPlay(int id) {
    if (owmPerformance == nullptr) return;
    IDirectMusicSegment8* segment = owmSegment[id];
    if (segment == nullptr) return;
    // IsPlaying answers S_FALSE for a silent segment, which SUCCEEDED would accept, hence the
    // comparison with S_OK.
    if (owmPerformance->IsPlaying(segment, nullptr) == S_OK) owmPerformance->StopEx(segment, 0, 0);
    owmPerformance->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, nullptr);
}

void OruWave::owStopAll() {
    // A null segment stops everything the performance is playing.
    if (owmPerformance) owmPerformance->StopEx(nullptr, 0, 0);
}

void OruWave::owDispose() {
    LogText("<OruWave::owDispose>\n");
    owStopAll();
    // This blocks the caller for a quarter of a second, even when no performance exists.
    Sleep(250);
    if (owmPerformance) {
        for (int i = 0; i < kMaxStopTries && owmPerformance->Stop(nullptr, nullptr, 0, 0) != S_OK; ++i) {
        }
        owmPerformance->CloseDown();
    }
    // Undoes the Download of owLoadSegment. It has to run before the slots are released and while
    // owmPerformance is still set.
    for (auto* s : owmSegment)
        if (s) s->Unload(owmPerformance);
    for (auto*& s : owmSegment) {
        if (s == nullptr) continue;
        s->Release();
        s = nullptr;
    }
    if (owmLoader) owmLoader->Release();
    owmLoader = nullptr;
    if (owmAudioPath) owmAudioPath->Release();
    owmAudioPath = nullptr;
    if (owmPerformance) owmPerformance->Release();
    owmPerformance = nullptr;
}
